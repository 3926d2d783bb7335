#pragma once

#include <string>
#include <string_view>

namespace quorvel::domain {

// Lower-cases text for user search the way a Turkish speaker expects: "I" and "İ" both become
// "i", while the dotless "ı" stays a letter of its own, so "ışık" never matches "isik". Other
// Latin (including Ç, Ğ, Ö, Ş, Ü), Greek and Cyrillic capitals fold to their small letters;
// everything else is kept as it is. Expects valid UTF-8.
std::string fold_for_search(std::string_view text);

}  // namespace quorvel::domain
