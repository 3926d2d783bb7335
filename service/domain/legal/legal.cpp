#include "domain/legal/legal.hpp"

#include <set>
#include <stdexcept>

namespace quorvel::domain {

namespace {

[[noreturn]] void invalid(const std::string& where, const std::string& what) {
  throw std::invalid_argument("legal catalog: " + where + " " + what);
}

void require_text(const nlohmann::json& object, const char* member, const std::string& where) {
  auto it = object.find(member);
  if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
    invalid(where, std::string("needs a non-empty text '") + member + "'");
  }
}

void require_text_list(const nlohmann::json& object, const char* member, const std::string& where) {
  auto it = object.find(member);
  if (it == object.end()) return;
  if (!it->is_array()) invalid(where, std::string("'") + member + "' must be a list of texts");
  for (const auto& item : *it) {
    if (!item.is_string()) invalid(where, std::string("'") + member + "' must be a list of texts");
  }
}

}  // namespace

nlohmann::json parse_legal_catalog(std::string_view text) {
  auto root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_discarded()) invalid("file", "is not valid JSON");
  if (!root.is_object() || !root.contains("documents") || !root["documents"].is_array()) {
    invalid("file", "must be an object with a 'documents' list");
  }
  std::set<std::string> slugs;
  const auto& documents = root["documents"];
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const auto& doc = documents[i];
    std::string where = "document " + std::to_string(i + 1);
    if (!doc.is_object()) invalid(where, "must be an object");
    for (const char* member : {"slug", "version", "title", "summary", "eyebrow", "updatedAt"}) require_text(doc, member, where);
    if (!doc.contains("requiredForRegistration") || !doc["requiredForRegistration"].is_boolean()) {
      invalid(where, "needs a boolean 'requiredForRegistration'");
    }
    if (!slugs.insert(doc["slug"].get<std::string>()).second) invalid(where, "repeats the slug of an earlier document");
    if (!doc.contains("sections") || !doc["sections"].is_array()) invalid(where, "needs a 'sections' list");
    for (std::size_t k = 0; k < doc["sections"].size(); ++k) {
      const auto& section = doc["sections"][k];
      std::string section_where = where + " section " + std::to_string(k + 1);
      if (!section.is_object()) invalid(section_where, "must be an object");
      require_text(section, "title", section_where);
      require_text_list(section, "paragraphs", section_where);
      require_text_list(section, "bullets", section_where);
    }
  }
  return documents;
}

void seed_legal_documents(store::Session& session, const nlohmann::json& documents) {
  store::Transaction tx(session);
  session.statement("UPDATE legal_documents SET is_current = 0").run();
  int position = 0;
  for (const auto& doc : documents) {
    session
        .statement(
            "INSERT INTO legal_documents (slug, version, position, required_for_registration, is_current, document) "
            "VALUES (?1, ?2, ?3, ?4, 1, ?5) "
            "ON CONFLICT (slug, version) DO UPDATE SET position = excluded.position, "
            "required_for_registration = excluded.required_for_registration, is_current = 1, document = excluded.document")
        .bind(1, doc["slug"].get<std::string>())
        .bind(2, doc["version"].get<std::string>())
        .bind(3, position++)
        .bind(4, doc["requiredForRegistration"].get<bool>())
        .bind(5, doc.dump())
        .run();
  }
  tx.commit();
}

nlohmann::json current_legal_documents(store::Session& session) {
  auto st = session.statement("SELECT document FROM legal_documents WHERE is_current = 1 ORDER BY position");
  auto documents = nlohmann::json::array();
  while (st.step()) documents.push_back(nlohmann::json::parse(st.text(0)));
  return documents;
}

std::vector<DocumentVersion> required_legal_documents(store::Session& session) {
  auto st = session.statement(
      "SELECT slug, version FROM legal_documents WHERE is_current = 1 AND required_for_registration = 1 ORDER BY position");
  std::vector<DocumentVersion> required;
  while (st.step()) required.push_back({st.text(0), st.text(1)});
  return required;
}

}  // namespace quorvel::domain
