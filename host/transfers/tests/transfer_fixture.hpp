/*
 * Gives every transfer test its own temporary folder, loopback server, thread-per-task pool and
 * scripted save dialog, wired into `deps_`. Alongside these it offers helpers for files, a byte
 * pattern, building invocations and matching command errors. Members are destroyed in reverse
 * order, so `deps_` goes first and the pool joins its threads before the server is stopped.
 */
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "loopback_server.hpp"
#include "test_pools.hpp"
#include "transfers/commands.hpp"

namespace quorvel::transfers {

// The GTK dialog needs a person to answer it, which a headless test cannot be; this stands in
// with a fixed answer and records what it was asked.
class ScriptedSaveDialog : public platform::SaveDialog {
 public:
  // In every mode `ask` first records the suggested name; choose then returns `answer`, cancel
  // returns nullopt and fail throws.
  enum class Mode { choose, cancel, fail };
  Mode mode = Mode::choose;
  std::filesystem::path answer;
  std::vector<std::string> asked;

  std::optional<std::filesystem::path> ask(const std::string& suggested_name) override {
    // Guards `asked` when several threads call `ask` at once.
    std::lock_guard lock(mutex_);
    asked.push_back(suggested_name);
    if (mode == Mode::fail) throw std::runtime_error("no display");
    if (mode == Mode::cancel) return std::nullopt;
    return answer;
  }

 private:
  std::mutex mutex_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as bytes; a missing file gives an empty string.
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Forty rounds of 0 through 255 make 10240 bytes, covering every byte value including NUL, CR and
// LF.
inline std::vector<std::uint8_t> all_byte_values() {
  std::vector<std::uint8_t> bytes;
  for (int round = 0; round < 40; ++round) {
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
  }
  return bytes;
}

inline bridge::Invocation invocation(const std::string& command, bridge::Json args) {
  bridge::Invocation call;
  call.window_label = "main";
  call.command = command;
  call.args = std::move(args);
  return call;
}

// Expects `run` to fail with exactly `text`.
template <typename F>
void expect_command_error(F&& run, const std::string& text) {
  // Only a bridge::CommandError is caught. No exception at all adds a failure, and other exception
  // types escape and fail the test.
  try {
    run();
    ADD_FAILURE() << "expected the failure " << text;
  } catch (const bridge::CommandError& e) {
    EXPECT_EQ(std::string(e.what()), text);
  }
}

class TransferTest : public ::testing::Test {
 protected:
  testing::TempDir folder_;
  testing::LoopbackServer server_;
  testing::ThreadPerTaskPool pool_;
  ScriptedSaveDialog dialog_;
  // `deps_` must be declared after `pool_` and `dialog_`, because it takes references to them
  // during construction.
  TransferDeps deps_{pool_, dialog_, {}};
};

}  // namespace quorvel::transfers
