/*
 * Picks the reply language from an Accept-Language value. The value is split at commas and each
 * item's range is cut down to its primary subtag. The first item naming Turkish or English whose
 * parameters do not refuse it wins. Weights other than zero play no part, so the order of the list
 * alone decides: "en;q=0.1, tr" gives English.
 */
#include "domain/common/language.hpp"

#include <optional>

#include "domain/common/validation.hpp"

namespace quorvel::domain {

namespace {

// "q=0", "q=0.0", "q=0.000": the client refuses that language.
bool refused(std::string_view parameters) {
  // Parameters are split at ';', then trimmed and lowercased. The first "q=" one decides, so
  // "Q=0.00" is refused while "q=0.5", "q=00" and "q=" are not.
  while (!parameters.empty()) {
    auto end = parameters.find(';');
    auto parameter = ascii_lower(trim(parameters.substr(0, end)));
    parameters = end == std::string_view::npos ? std::string_view() : parameters.substr(end + 1);
    if (!parameter.starts_with("q=")) continue;
    auto value = std::string_view(parameter).substr(2);
    if (value.empty() || value.front() != '0') return false;
    value.remove_prefix(1);
    if (value.empty()) return true;
    if (value.front() != '.') return false;
    return value.substr(1).find_first_not_of('0') == std::string_view::npos;
  }
  return false;
}

std::optional<Language> spoken(std::string_view range) {
  auto tag = ascii_lower(trim(range));
  // The primary subtag ends at the first '-' or '_', so "en_US" and "EN-gb" both give "en". A
  // range of "*" matches neither language.
  auto primary = std::string_view(tag).substr(0, tag.find_first_of("-_"));
  if (primary == "tr") return Language::tr;
  if (primary == "en") return Language::en;
  return std::nullopt;
}

}  // namespace

Language accept_language(std::string_view header) {
  while (!header.empty()) {
    auto end = header.find(',');
    auto item = header.substr(0, end);
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    auto parameters = item.find(';');
    auto language = spoken(item.substr(0, parameters));
    if (language && !(parameters != std::string_view::npos && refused(item.substr(parameters + 1)))) return *language;
  }
  return Language::tr;
}

Language request_language(const http::Request& request) { return accept_language(request.header("accept-language")); }

std::string_view language_code(Language language) { return language == Language::en ? "en" : "tr"; }

}  // namespace quorvel::domain
