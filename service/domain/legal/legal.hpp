#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "domain/common/language.hpp"
#include "store/database.hpp"

namespace quorvel::domain {

// The catalog file shipped with the service (service/data/legal-documents.json), built in.
std::string_view builtin_legal_catalog();

// Checks a catalog file ({"documents": [...]}) and gives its documents. Every text people read
// (titles, summaries, eyebrows, section titles, paragraphs, bullets) is an object holding it in
// each language the service speaks: {"tr": "...", "en": "..."}. Throws
// std::invalid_argument naming the first fault, so a broken file stops the service at start.
nlohmann::json parse_legal_catalog(std::string_view text);

// Makes `documents` the current catalog, stored with all their languages. Earlier versions stay
// stored: acceptances refer to them. A version names the agreement, not its wording in one
// language, so translating a document does not ask anyone to accept it again.
void seed_legal_documents(store::Session& session, const nlohmann::json& documents);

// The current documents in catalog order, as the client reads them: each text in `language`.
nlohmann::json current_legal_documents(store::Session& session, Language language);

struct DocumentVersion {
  std::string slug;
  std::string version;
};
std::vector<DocumentVersion> required_legal_documents(store::Session& session);

}  // namespace quorvel::domain
