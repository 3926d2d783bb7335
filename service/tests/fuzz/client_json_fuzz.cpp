// Fuzz target for what the service reads from clients as JSON: request bodies through the
// route table (with handlers that read members the way the domain does, permission lists
// included) and hub records through the record reader and the message parser. Any bytes must
// end in an answer (a 2xx, or a 4xx with a code) or a parsed record or protocol error: never a
// crash, a throw, a 5xx or a nesting deeper than the service accepts. Built with a small
// mutation driver; `LLVMFuzzerTestOneInput` keeps it usable with libFuzzer too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "domain/roles/permissions.hpp"
#include "http/api_error.hpp"
#include "http/json_input.hpp"
#include "http/router.hpp"
#include "hub/protocol.hpp"

namespace {

using namespace quorvel;
using nlohmann::json;

std::size_t depth_of(const json& value) {
  // Iterative on purpose: this checks the bound, it must not rely on it.
  std::size_t deepest = 0;
  std::vector<std::pair<const json*, std::size_t>> pending{{&value, 1}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    deepest = std::max(deepest, depth);
    for (const auto& child : *node) pending.emplace_back(&child, depth + 1);
  }
  return deepest;
}

http::Router& router() {
  static http::Router instance = [] {
    http::Router r([](const http::Request&) -> std::string { return "fuzzer"; });
    r.add("POST", "/roles", [](http::RequestContext& ctx) {
      auto mask = domain::parse_permission_names(ctx.optional_array("permissions"), "permissions");
      return http::Reply(json{{"name", ctx.optional_string("name").value_or("")},
                              {"permissions", domain::permission_names(mask)},
                              {"mentionable", ctx.optional_bool("mentionable").value_or(false)}});
    });
    r.add("PUT", "/members", [](http::RequestContext& ctx) {
      json ids = json::array();
      for (const auto& id : ctx.optional_array("roleIds")) {
        if (!id.is_string()) throw http::ApiError(400, "roles.role_not_found", "No such role.", {{"value", http::cut_for_error(id)}});
        ids.push_back(id);
      }
      return http::Reply(json{{"roleIds", ids}, {"body", ctx.body()}});
    });
    return r;
  }();
  return instance;
}

void check_body(const std::string& body, const char* method, const char* path) {
  http::Request request;
  request.method = method;
  request.path = path;
  request.target = path;
  request.body = body;
  auto response = router().dispatch(request, path);
  if (response.status >= 500) std::abort();
  auto answer = json::parse(response.body, nullptr, false);
  if (answer.is_discarded() || depth_of(answer) > http::kMaxJsonDepth + 2) std::abort();
  if (response.status >= 400 && (!answer.contains("code") || !answer["code"].is_string())) std::abort();
  // An error never carries a long copy of what the client sent.
  if (response.status >= 400 && response.body.size() > 1024) std::abort();
}

void check_records(const std::string& text) {
  hub::RecordReader reader(64 * 1024);
  reader.append(text);
  bool first = true;
  while (auto record = reader.next()) {
    if (first) {
      auto handshake = hub::parse_handshake(*record);
      if (auto* error = std::get_if<hub::ProtocolError>(&handshake); error && error->reason.empty()) std::abort();
      first = false;
      continue;
    }
    auto message = hub::parse_message(*record);
    if (auto* invocation = std::get_if<hub::Invocation>(&message)) {
      if (!invocation->arguments.is_array() || depth_of(invocation->arguments) > http::kMaxJsonDepth) std::abort();
      // Frames built from what came in must still be writable.
      (void)hub::invocation_frame(invocation->target, invocation->arguments);
    } else if (auto* error = std::get_if<hub::ProtocolError>(&message); error && error->reason.empty()) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    switch (data[0] % 3) {
      case 0: check_body(text, "POST", "/roles"); break;
      case 1: check_body(text, "PUT", "/members"); break;
      default: check_records(text); break;
    }
  } catch (...) {
    std::abort();
  }
  return 0;
}

// Mutation driver: starts from seeds, flips, inserts, splices and wraps bytes (wrapping in
// brackets reaches the depth bound) for a bounded number of runs with a fixed seed, so a
// failure reproduces.
int main(int argc, char** argv) {
  const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
  const std::string rs(1, hub::kRecordSeparator);
  const std::vector<std::string> seeds = {
      "\x03{\"name\":\"Mods\",\"permissions\":[\"Administrator\",\"ViewChannel\"],\"mentionable\":true}",
      "\x03{\"permissions\":[[[[\"x\"]]]]}",
      "\x01{\"roleIds\":[\"r1\",{\"a\":[1,2.5e3,null,true]}]}",
      "\x01" + std::string(200, '[') + std::string(200, ']'),
      "\x02{\"protocol\":\"json\",\"version\":1}" + rs + "{\"type\":1,\"invocationId\":\"1\",\"target\":\"JoinServer\",\"arguments\":[\"s\"]}" + rs,
      "\x02{\"protocol\":\"json\",\"version\":1}" + rs + "{\"type\":6}" + rs + "{\"type\":7}" + rs,
      "\x02{}" + rs + "{\"type\":1,\"target\":\"T\",\"arguments\":" + std::string(100, '[') + std::string(100, ']') + "}" + rs,
  };
  const std::string alphabet = "{}[]\":,0123456789-.eEtruefalsn\\u00ffabcxyz \x1e\x01\x7f";
  std::mt19937_64 random(0x5e7c);
  std::vector<std::string> corpus(seeds);
  for (const auto& seed : seeds) LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
  for (long i = 0; i < runs; ++i) {
    std::string input = corpus[random() % corpus.size()];
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = input.size() <= 1 ? input.size() : 1 + random() % (input.size() - 1);
      switch (random() % 5) {
        case 0: if (at < input.size()) input[at] = alphabet[random() % alphabet.size()]; break;
        case 1: input.insert(input.begin() + static_cast<long>(at), alphabet[random() % alphabet.size()]); break;
        case 2: if (at < input.size()) input.erase(at, 1 + random() % 3); break;
        case 3: input += corpus[random() % corpus.size()].substr(1); break;
        case 4: {
          const std::size_t levels = 1 + random() % 40;
          input.insert(at, std::string(levels, '['));
          input.append(std::string(levels, ']'));
          break;
        }
      }
    }
    if (input.size() > 256 * 1024) input.resize(256 * 1024);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    if (corpus.size() < 256 && random() % 8 == 0) corpus.push_back(input);
  }
  std::printf("client JSON fuzzing: %ld runs, no failure\n", runs);
  return 0;
}
