// Fuzz target for the bridge's argument decoding: any bytes the page could send as a call's
// arguments must end in exactly one answer (a result or an error text), never a crash or a
// throw past the dispatcher. Built with a small mutation driver (no libFuzzer in this
// toolchain); `LLVMFuzzerTestOneInput` keeps it usable with libFuzzer too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/commands.hpp"
#include "bridge/dispatcher.hpp"
#include "bridge/event_hub.hpp"
#include "config/access_rights.hpp"
#include "fakes.hpp"

namespace {

using namespace quorvel;

struct Harness {
  config::AccessRights rights = config::default_access_rights();
  bridge::Runtime runtime{1, 1};
  bridge::Dispatcher dispatcher{rights, runtime};
  fakes::FakeApplication app;
  fakes::RecordingEvents events;
  tray::TrayController tray{app.tray, app, events};
  bridge::EventHub hub{[](std::function<void()> task) { task(); }, [](const std::string&) {}};
  std::vector<std::string> commands;

  Harness() {
    const std::vector<std::uint8_t> icon = {1};
    tray.setup(icon);
    app::register_commands(dispatcher, {app, app.desktop(), tray, hub, runtime});
    for (const auto& name : dispatcher.commands()) {
      if (rights.allows("main", name) && name.find("|close") == std::string::npos) commands.push_back(name);
    }
  }
};

Harness& harness() {
  static Harness instance;
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness& h = harness();
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  bridge::Invocation call;
  call.window_label = "main";
  call.command = h.commands[data[0] % h.commands.size()];
  call.args = bridge::Json::parse(text, nullptr, false);
  if (call.args.is_discarded() || !call.args.is_object()) {
    call.args = bridge::Json::object();
    call.binary["fileBytes"] = std::vector<std::uint8_t>(data, data + size);
  }
  // Inline commands answer on this thread; the fuzzed set has no asynchronous ones.
  int answers = 0;
  h.dispatcher.dispatch(call, [&](bridge::Outcome outcome) {
    ++answers;
    if (!outcome.ok && outcome.error.empty()) std::abort();
  });
  if (answers != 1) std::abort();
  for (const char* key : {"url", "fileName", "isAuthenticated", "fields", "fileBytes"}) {
    try {
      bridge::require_string(call, key);
      bridge::require_bool(call, key);
      bridge::require_string_map(call, key);
      bridge::require_bytes(call, key);
    } catch (const bridge::ArgumentError&) {
    }
  }
  return 0;
}

// Mutation driver: starts from seeds, flips, inserts and splices bytes for a bounded number
// of runs with a fixed seed, so a failure reproduces.
int main(int argc, char** argv) {
  const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
  const std::vector<std::string> seeds = {
      "\x01{\"isAuthenticated\":true,\"presencePreference\":\"idle\"}",
      "\x02{\"event\":\"quorvel://tray-action\",\"handler\":3}",
      "\x03{\"fileBytes\":[0,1,255],\"fields\":{\"a\":\"b\"},\"url\":\"https://x\"}",
      "\x04{\"shortcuts\":[\"Alt+Shift+V\"],\"handler\":1}",
      "\x05{\"key\":\"accessToken\",\"value\":\"x\"}",
      "\x06{\"eventId\":18446744073709551615,\"event\":\"a\"}",
      "\x07[1,2,3]",
  };
  const std::string alphabet = "{}[]\":,0123456789-.eEtruefalsn\\u00ffabcxyz \x01\x7f";
  std::mt19937_64 random(0x51ed);
  std::vector<std::string> corpus(seeds);
  for (const auto& seed : seeds) LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
  for (long i = 0; i < runs; ++i) {
    std::string input = corpus[random() % corpus.size()];
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = input.empty() ? 0 : random() % input.size();
      switch (random() % 4) {
        case 0: if (!input.empty()) input[at] = alphabet[random() % alphabet.size()]; break;
        case 1: input.insert(input.begin() + static_cast<long>(at), alphabet[random() % alphabet.size()]); break;
        case 2: if (!input.empty()) input.erase(at, 1 + random() % 3); break;
        case 3: input += corpus[random() % corpus.size()].substr(1); break;
      }
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    if (corpus.size() < 256 && random() % 8 == 0) corpus.push_back(input);
  }
  std::printf("bridge argument fuzzing: %ld runs, no failure\n", runs);
  return 0;
}
