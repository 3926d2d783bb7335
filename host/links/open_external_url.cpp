/*
 * Checks a URL sent by the page and opens it in the default browser through the blocking pool.
 * Parse failures, non-web schemes and opener failures each map to their own text.
 */
#include "links/open_external_url.hpp"

#include <cstdio>
#include <exception>

#include "links/web_url.hpp"

namespace quorvel::links {

void open_url_in_default_browser(platform::UrlOpener& opener, const std::string& url) {
  if (!opener.open(url)) throw bridge::CommandError(text::browser_failed);
}

bridge::Json open_external_url(const bridge::Invocation& call, LinkDeps& deps) {
  const std::string raw = bridge::require_string(call, "url");
  const auto url = parse_absolute_url(raw);
  if (!url) throw bridge::CommandError(text::invalid_link);
  if (!url->is_web()) throw bridge::CommandError(text::web_only);

  try {
    bridge::run_blocking(deps.blocking, [&] { open_url_in_default_browser(deps.opener, url->text); });
  } catch (const bridge::CommandError&) {
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvel: opening a link failed: %s\n", e.what());
    throw bridge::CommandError(text::open_failed);
  }
  return nullptr;
}

}  // namespace quorvel::links
