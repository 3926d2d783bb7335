/*
 * Table tests for sanitize_file_name and target_path_to_string, each case pairing an input with
 * its exact expected output.
 */
#include <gtest/gtest.h>

#include "transfers/file_name.hpp"

namespace quorvel::transfers {
namespace {

TEST(SanitizeFileName, Table) {
  // A device name matches only as the whole stem, without regard to case. So "COM10", "CON " with
  // its space, and "nul.txt.bak" (stem "nul.txt") are kept. Non-ASCII letters pass through
  // unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"  ../etc/passwd", "_etc_passwd"},
      {"con.txt", "_con.txt"},
      {"con.tar.gz", "con.tar.gz"},  // the stem is "con.tar"
      {"...", "quorvel-ek"},
      {"---", "quorvel-ek"},
      {".-.-", "quorvel-ek"},
      {"", "quorvel-ek"},
      {" \t\n", "quorvel-ek"},
      {"a\x07" "b.txt", "ab.txt"},
      {"rapor\x7f\xc2\x85\xc2\x9f.pdf", "rapor.pdf"},  // DEL, NEL and C1 controls
      {"CoM1.log", "_CoM1.log"},
      {"lpt9", "_lpt9"},
      {"aux", "_aux"},
      {"NUL.", "_NUL"},  // the trailing dot goes first, then the stem is NUL
      {"nul.txt.bak", "nul.txt.bak"},
      {"COM10.txt", "COM10.txt"},
      {"CON .txt", "CON .txt"},
      {"a:b*c?<d>|e\"f.txt", "a_b_c__d__e_f.txt"},
      {"..\\..\\windows", "_.._windows"},
      {"\xc2\xa0rapor.pdf\xe3\x80\x80", "rapor.pdf"},  // NBSP and ideographic space trimmed
      {"-.-x-. ", "x-"},
      {"  .env ", "env"},
      {"fotoğraf şık.png", "fotoğraf şık.png"},
      {"dosya.", "dosya"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(sanitize_file_name(input), expected) << "input: " << input;
  }
}

TEST(TargetPathToString, ReplacesEachIllFormedSequenceOnce) {
  // Each ill-formed piece becomes U+FFFD. A truncated sequence is replaced once, while an encoded
  // surrogate and an overlong slash give one replacement per byte. A lone lead byte at the end is
  // also replaced.
  const std::pair<std::string, std::string> cases[] = {
      {"/home/ayşe/İndirilenler/ğ.txt", "/home/ayşe/İndirilenler/ğ.txt"},
      {"/tmp/a\xff" "b", "/tmp/a\xef\xbf\xbd" "b"},
      {"/tmp/\xe2\x82" "x", "/tmp/\xef\xbf\xbd" "x"},                  // truncated 3-byte sequence
      {"/tmp/\xf0\x9f\x98" "!", "/tmp/\xef\xbf\xbd" "!"},              // truncated 4-byte sequence
      {"/tmp/\xed\xa0\x80", "/tmp/\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // an encoded surrogate
      {"/tmp/\xc0\xaf", "/tmp/\xef\xbf\xbd\xef\xbf\xbd"},              // overlong slash
      {"/tmp/end\xc3", "/tmp/end\xef\xbf\xbd"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(target_path_to_string(std::filesystem::path(input)), expected) << input;
  }
}

}  // namespace
}  // namespace quorvel::transfers
