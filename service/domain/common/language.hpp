#pragma once

#include <string_view>

#include "http/message.hpp"

namespace quorvel::domain {

// The languages the service writes the texts people read in. Turkish is the primary one: it
// answers whoever asks for neither.
enum class Language { tr, en };

// The first language of an Accept-Language value the service speaks ("tr", "tr-TR", "en-GB",
// ...), in the order the client listed them; a tag it marked unacceptable (q=0) is passed over.
// Absent, malformed or naming only other languages gives Turkish.
Language accept_language(std::string_view header);
Language request_language(const http::Request& request);

std::string_view language_code(Language language);

// One text people read, in every language the service speaks.
struct LocalText {
  std::string_view tr;
  std::string_view en;

  std::string_view in(Language language) const { return language == Language::en ? en : tr; }
};

}  // namespace quorvel::domain
