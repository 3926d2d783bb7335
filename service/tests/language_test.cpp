// The language of the texts the service writes: chosen per request from Accept-Language.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <stdexcept>
#include <string>

#include "domain/common/language.hpp"
#include "domain/legal/legal.hpp"
#include "support/servers.hpp"

namespace quorvel::testing {
namespace {

using domain::Language;
using nlohmann::json;

// Picks the first entry, in written order, that names a language the service speaks with q above
// zero. Anything else, including an empty or malformed header, gives tr. Tags match
// case-insensitively on their primary part, with '-' or '_' and surrounding spaces allowed, so "
// EN_us " is en. "fr;q=1, TR-tr;q=0.4, en" is tr because q does not reorder entries. "en;q=0,
// tr;q=0.1" is tr because q=0 rules en out.
TEST(AcceptLanguage, TheFirstSpokenLanguageWinsAndTurkishAnswersTheRest) {
  struct Case {
    const char* header;
    Language expected;
  };
  const Case cases[] = {
      {"", Language::tr},
      {"tr", Language::tr},
      {"en", Language::en},
      {"en-GB", Language::en},
      {" EN_us ", Language::en},
      {"tr-TR,en;q=0.9", Language::tr},
      {"de-DE, en;q=0.8, tr;q=0.5", Language::en},
      {"fr;q=1, TR-tr;q=0.4, en", Language::tr},
      {"en;q=0, tr;q=0.1", Language::tr},
      {"en;q=0.000", Language::tr},
      {"en;q=0.5", Language::en},
      {"de-DE", Language::tr},
      {"english", Language::tr},
      {"*", Language::tr},
      {",;q=,;;, ", Language::tr},
      {"\xff\xfe", Language::tr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(domain::accept_language(c.header), c.expected) << "'" << c.header << "'";
  }
}

// A catalog file that leaves a text in one language only would show it untranslated: the file
// is refused at start, naming the place.
TEST(LegalCatalogFile, EveryTextPeopleReadNeedsBothLanguages) {
  // Builds a one-document catalog whose summary, eyebrow and section title are always valid, so
  // only the title and bullets passed in can make it fail.
  auto catalog = [](json title, json bullets) {
    json section{{"title", {{"tr", "Bölüm"}, {"en", "Section"}}}, {"bullets", std::move(bullets)}};
    json doc{{"slug", "terms"},
             {"version", "1"},
             {"title", std::move(title)},
             {"summary", {{"tr", "Özet"}, {"en", "Summary"}}},
             {"eyebrow", {{"tr", "Koşullar"}, {"en", "Terms"}}},
             {"updatedAt", "2026-01-01T00:00:00.000Z"},
             {"requiredForRegistration", true},
             {"sections", json::array({section})}};
    return json{{"documents", json::array({doc})}}.dump();
  };
  const json title{{"tr", "Koşullar"}, {"en", "Terms"}};
  const json bullets = json::array({{{"tr", "Madde"}, {"en", "Item"}}});
  // The valid title and bullets parse to exactly one document.
  EXPECT_EQ(domain::parse_legal_catalog(catalog(title, bullets)).size(), 1u);

  struct Case {
    const char* label;
    json title;
    json bullets;
    const char* named;
  };
  // Messages number documents, sections and entries from 1. A plain string, a missing language and
  // an empty text all count as missing.
  const Case cases[] = {
      {"one text for all languages", "Terms", bullets, "document 1 needs 'title'"},
      {"English missing", {{"tr", "Koşullar"}}, bullets, "document 1 needs 'title'"},
      {"Turkish empty", {{"tr", ""}, {"en", "Terms"}}, bullets, "document 1 needs 'title'"},
      {"a bullet in English only", title, json::array({{{"en", "Item"}}}), "document 1 section 1 'bullets' entry 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      // Must throw std::invalid_argument; other exceptions escape the test.
      domain::parse_legal_catalog(catalog(c.title, c.bullets));
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
    }
  }
}

class ServiceLanguage : public ServerDomainTest {
 protected:
  ServiceLanguage() : ServerDomainTest(false) {}

  // Builds the request by hand, so the Accept-Language header can be left out entirely (nullopt)
  // rather than sent empty. An empty token sends no Authorization header, and a null body sends no
  // body or Content-Type.
  HttpResult call_in(const std::optional<std::string>& accept_language, const TestUser& who, const std::string& method,
                     const std::string& path, const json& body = nullptr) const {
    std::vector<std::pair<std::string, std::string>> headers;
    if (!who.token.empty()) headers.emplace_back("Authorization", "Bearer " + who.token);
    if (accept_language) headers.emplace_back("Accept-Language", *accept_language);
    if (!body.is_null()) headers.emplace_back("Content-Type", "application/json");
    return http_->request(method, "/api" + path, body.is_null() ? std::string() : body.dump(), headers);
  }
};

// Every text a client shows from the service, and every name the service gives a new thing,
// follows the language of the request that reads or makes it.
TEST_F(ServiceLanguage, TextsAndNewNamesFollowTheRequestedLanguage) {
  auto ada = user("ada");
  auto server = server_with(ada, {});
  auto channel = ok(ada, "POST", "/servers/" + server + "/channels", {{"name", "general"}, {"type", "text"}})["id"].get<std::string>();
  const std::string flip_id = "00000000-0000-4000-8000-0000000c0002";
  // Its token is empty, so the catalog is read without signing in.
  const TestUser anyone;

  struct Expected {
    const char* terms_title;
    const char* first_section;
    const char* role_name;
    const char* flip_description;
    const char* flip_answer;
  };
  const Expected turkish{"Hizmet Koşulları", "Hesabın", "Yeni rol", "Yazı tura atar.", "ada yazı tura attı: (yazı|tura) geldi\\."};
  const Expected english{"Terms of Service", "Your account", "New role", "Flips a coin.",
                         "ada flipped a coin: (heads|tails)\\."};
  struct Case {
    const char* label;
    std::optional<std::string> header;
    const Expected& expected;
  };
  // de-DE falls back to Turkish, just like a request with no header.
  const Case cases[] = {
      {"no header", std::nullopt, turkish},
      {"Turkish", "tr-TR", turkish},
      {"English", "en-GB,en;q=0.9", english},
      {"a language the service does not speak", "de-DE", turkish},
  };
  // Filled from the first case and compared in each later one.
  json agreements;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto catalog = call_in(c.header, anyone, "GET", "/legal/catalog");
    ASSERT_EQ(catalog.status, 200) << catalog.body;
    auto documents = catalog.json()["documents"];
    ASSERT_EQ(documents[0]["slug"], "terms-of-service");
    EXPECT_EQ(documents[0]["title"], c.expected.terms_title);
    EXPECT_EQ(documents[0]["sections"][0]["title"], c.expected.first_section);
    json versions = json::array();
    for (const auto& doc : documents) {
      // Each text must arrive as one plain string in the chosen language, not as an object with an
      // entry per language.
      for (const char* member : {"title", "summary", "eyebrow"}) EXPECT_TRUE(doc[member].is_string()) << member;
      for (const auto& section : doc["sections"]) {
        EXPECT_TRUE(section["title"].is_string());
        for (const auto& text : section.value("paragraphs", json::array())) EXPECT_TRUE(text.is_string());
        for (const auto& text : section.value("bullets", json::array())) EXPECT_TRUE(text.is_string());
      }
      versions.push_back({doc["slug"], doc["version"]});
    }
    // An acceptance given in one language holds in the other.
    if (agreements.is_null()) agreements = versions;
    EXPECT_EQ(versions, agreements);

    // An empty body gets the default role name in the request's language, while a given name is
    // kept as it is.
    auto role = call_in(c.header, ada, "POST", "/servers/" + server + "/roles", json::object());
    ASSERT_EQ(role.status, 201) << role.body;
    EXPECT_EQ(role.json()["name"], c.expected.role_name);
    auto named = call_in(c.header, ada, "POST", "/servers/" + server + "/roles", {{"name", "Mods"}});
    EXPECT_EQ(named.json()["name"], "Mods");

    auto commands = call_in(c.header, ada, "GET", "/servers/" + server + "/commands").json();
    EXPECT_EQ(find_by_name(commands, "flip")["description"], c.expected.flip_description);

    // The answer names the caller and a random outcome, so it is checked against a pattern that
    // accepts either outcome.
    auto answer = call_in(c.header, ada, "POST", "/channels/" + channel + "/interactions/commands",
                          {{"commandId", flip_id}, {"rawInput", "/flip"}});
    ASSERT_EQ(answer.status, 201) << answer.body;
    EXPECT_TRUE(std::regex_match(answer.json()["content"].get<std::string>(), std::regex(c.expected.flip_answer)))
        << answer.json()["content"];
  }
}

}  // namespace
}  // namespace quorvel::testing
