/*
 * Registers GET /legal/catalog, open to anyone, which returns the current legal documents in the
 * request's language.
 */
#include "domain/legal/legal.hpp"
#include "domain/routes.hpp"

namespace quorvel::domain {

void add_legal_routes(http::Router& router, Services& s) {
  router.add(
      "GET", "/legal/catalog",
      [&s](http::RequestContext& ctx) {
        // The language comes from the request, so one route serves each language.
        auto language = request_language(ctx.request());
        auto session = s.db.session();
        return http::Reply(nlohmann::json{{"documents", current_legal_documents(session, language)}});
      },
      http::Access::anyone);
}

}  // namespace quorvel::domain
