#pragma once
#include <cstdint>
#include <filesystem>
#include <span>

namespace quorvel::transfers {

// Writes `bytes` to a new file beside `target` and renames it over `target` only once every
// byte is on disk, so a failure leaves whatever was at `target` as it was. A symbolic link at
// `target` is followed: the file it names gets the new contents. An existing file keeps its
// permission bits. Only when the folder refuses new files is the file written in place.
// Throws std::system_error.
void replace_file_contents(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

}  // namespace quorvel::transfers
