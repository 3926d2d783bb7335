#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "contract/error_codes.hpp"

namespace {

namespace fs = std::filesystem;

// Quoted `area.code_name` literals in the service's own sources (tests excluded), with where
// each first appears. Include lines and file names ("index.html") are not codes.
std::map<std::string, std::string> codes_in_sources() {
  static const std::regex literal(R"re("([a-z]+\.[a-z][a-z0-9_]*)")re");
  static const std::set<std::string> file_suffixes{"html", "json", "db", "hpp", "cpp", "js", "css", "txt"};
  const fs::path root = QUORVEL_SERVICE_SOURCE_DIR;
  std::map<std::string, std::string> found;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == "tests") {
      it.disable_recursion_pending();
      continue;
    }
    auto extension = it->path().extension();
    if (!it->is_regular_file() || (extension != ".cpp" && extension != ".hpp" && extension != ".in")) continue;
    std::ifstream in(it->path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      if (line.starts_with("#include")) continue;
      for (std::sregex_iterator m(line.begin(), line.end(), literal), end; m != end; ++m) {
        std::string code = (*m)[1];
        if (file_suffixes.contains(code.substr(code.rfind('.') + 1))) continue;
        found.emplace(code, fs::relative(it->path(), root).string() + ":" + std::to_string(number));
      }
    }
  }
  return found;
}

// The client translates codes from the contract's list: a code the service answers with but the
// list lacks would reach people untranslated, and a listed code nothing sends is dead weight.
TEST(Contract, ErrorCodesTheServiceUsesAreExactlyTheListedOnes) {
  auto used = codes_in_sources();
  ASSERT_GT(used.size(), 50u) << "the scan found too few codes to be reading the sources";
  std::set<std::string> listed(quorvel::contract::kErrorCodes.begin(), quorvel::contract::kErrorCodes.end());
  for (const auto& [code, where] : used) {
    EXPECT_TRUE(listed.contains(code)) << code << " (" << where << ") is missing from contract/error-codes.json";
  }
  for (const auto& code : listed) {
    EXPECT_TRUE(used.contains(code)) << code << " is listed in contract/error-codes.json but the service never sends it";
  }
}

}  // namespace
