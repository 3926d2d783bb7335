/*
 * Checks the legal catalog JSON, stores its documents in `legal_documents`, and gives back the
 * current ones in a single language. `parse_legal_catalog` checks every document and section up
 * front and throws on the first fault. Because of that, `seed_legal_documents` and the readers can
 * use `get` and member lookups without checking again. Stored documents keep both languages, and
 * `document_in` picks one only when they are read back.
 */
#include "domain/legal/legal.hpp"

#include <set>
#include <stdexcept>

namespace quorvel::domain {

namespace {

// Every fault becomes std::invalid_argument, with a location such as "document 2 section 3" in
// front.
[[noreturn]] void invalid(const std::string& where, const std::string& what) {
  throw std::invalid_argument("legal catalog: " + where + " " + what);
}

bool filled_text(const nlohmann::json& value) {
  // Values that are not strings fail, and so does "".
  return value.is_string() && !value.get_ref<const std::string&>().empty();
}

// A text people read comes in every language the service speaks: {"tr": "...", "en": "..."}.
bool local_text(const nlohmann::json& value) {
  if (!value.is_object()) return false;
  // Both Language::tr and Language::en must be present and filled; further keys are not checked.
  for (auto language : {Language::tr, Language::en}) {
    auto it = value.find(language_code(language));
    if (it == value.end() || !filled_text(*it)) return false;
  }
  return true;
}

void require_text(const nlohmann::json& object, const char* member, const std::string& where) {
  auto it = object.find(member);
  if (it == object.end() || !filled_text(*it)) invalid(where, std::string("needs a non-empty text '") + member + "'");
}

void require_local_text(const nlohmann::json& object, const char* member, const std::string& where) {
  auto it = object.find(member);
  if (it == object.end() || !local_text(*it)) {
    invalid(where, std::string("needs '") + member + "' as non-empty texts under \"tr\" and \"en\"");
  }
}

void require_local_text_list(const nlohmann::json& object, const char* member, const std::string& where) {
  auto it = object.find(member);
  // The list is optional: an absent member passes, and so does an empty list.
  if (it == object.end()) return;
  if (!it->is_array()) invalid(where, std::string("'") + member + "' must be a list of texts");
  for (std::size_t i = 0; i < it->size(); ++i) {
    // Entries are numbered from 1 in the message, so the third bad entry is reported as "entry 3".
    if (!local_text((*it)[i])) {
      invalid(where, std::string("'") + member + "' entry " + std::to_string(i + 1) +
                         " needs non-empty texts under \"tr\" and \"en\"");
    }
  }
}

// The stored text in one language. A plain text stands for every language.
nlohmann::json text_in(const nlohmann::json& text, Language language) {
  // A value that is not an object, such as a plain string, passes through unchanged.
  if (!text.is_object()) return text;
  auto it = text.find(language_code(language));
  // A missing language falls back to the tr text, and to an empty string when that is missing too.
  return it != text.end() ? *it : text.value(language_code(Language::tr), nlohmann::json(""));
}

// A stored document ({"tr", "en"} texts) in the shape the client reads: one text per field.
nlohmann::json document_in(nlohmann::json document, Language language) {
  // The document is taken by value, so the stored JSON is untouched, and only the members present
  // are replaced.
  for (const char* member : {"title", "summary", "eyebrow"}) {
    if (document.contains(member)) document[member] = text_in(document[member], language);
  }
  for (auto& section : document["sections"]) {
    if (section.contains("title")) section["title"] = text_in(section["title"], language);
    for (const char* member : {"paragraphs", "bullets"}) {
      if (!section.contains(member)) continue;
      for (auto& text : section[member]) text = text_in(text, language);
    }
  }
  return document;
}

}  // namespace

nlohmann::json parse_legal_catalog(std::string_view text) {
  // Parsing with exceptions off gives a discarded value on bad JSON, which is turned into this
  // module's own error.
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
    // The slug is checked as text before it is used as a set key below, so get<std::string> cannot
    // fail there.
    for (const char* member : {"slug", "version", "updatedAt"}) require_text(doc, member, where);
    for (const char* member : {"title", "summary", "eyebrow"}) require_local_text(doc, member, where);
    if (!doc.contains("requiredForRegistration") || !doc["requiredForRegistration"].is_boolean()) {
      invalid(where, "needs a boolean 'requiredForRegistration'");
    }
    // Slugs must be unique in the file, and a repeat is reported at the later document.
    if (!slugs.insert(doc["slug"].get<std::string>()).second) invalid(where, "repeats the slug of an earlier document");
    if (!doc.contains("sections") || !doc["sections"].is_array()) invalid(where, "needs a 'sections' list");
    for (std::size_t k = 0; k < doc["sections"].size(); ++k) {
      const auto& section = doc["sections"][k];
      std::string section_where = where + " section " + std::to_string(k + 1);
      if (!section.is_object()) invalid(section_where, "must be an object");
      require_local_text(section, "title", section_where);
      require_local_text_list(section, "paragraphs", section_where);
      require_local_text_list(section, "bullets", section_where);
    }
  }
  // Only the documents list is returned, and other top-level members are dropped.
  return documents;
}

void seed_legal_documents(store::Session& session, const nlohmann::json& documents) {
  store::Transaction tx(session);
  // Clearing is_current first means documents left out of the catalog stay stored but stop being
  // current, and the reset and the inserts commit together.
  session.statement("UPDATE legal_documents SET is_current = 0").run();
  int position = 0;
  for (const auto& doc : documents) {
    // Position follows catalog order from 0; a (slug, version) already stored is updated in place,
    // not duplicated, so seeding the same file again gives the same rows.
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

// Each stored document is parsed back and put into one language, and ORDER BY position keeps
// catalog order.
nlohmann::json current_legal_documents(store::Session& session, Language language) {
  auto st = session.statement("SELECT document FROM legal_documents WHERE is_current = 1 ORDER BY position");
  auto documents = nlohmann::json::array();
  while (st.step()) documents.push_back(document_in(nlohmann::json::parse(st.text(0)), language));
  return documents;
}

std::vector<DocumentVersion> required_legal_documents(store::Session& session) {
  // Lists only current documents flagged as required, as slug/version pairs in catalog order.
  auto st = session.statement(
      "SELECT slug, version FROM legal_documents WHERE is_current = 1 AND required_for_registration = 1 ORDER BY position");
  std::vector<DocumentVersion> required;
  while (st.step()) required.push_back({st.text(0), st.text(1)});
  return required;
}

}  // namespace quorvel::domain
