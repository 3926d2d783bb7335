#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvel::transfers {

// A name the user's file system and the save dialog accept: no path separators or reserved
// punctuation, no control characters, no leading dots or dashes, never empty, never a
// reserved device name.
std::string sanitize_file_name(std::string_view name);

// The path as text for the page: its bytes read as UTF-8, each ill-formed sequence replaced by
// U+FFFD.
std::string target_path_to_string(const std::filesystem::path& path);

}  // namespace quorvel::transfers
