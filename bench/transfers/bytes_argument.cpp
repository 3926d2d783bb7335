// The host-side cost of receiving a file's bytes from the page: decoding `fileBytes` as a
// JSON array of numbers (the JSON text parsed, then checked and copied into bytes) against
// receiving the same bytes as a binary argument (one copy). Prints `name: value unit` lines.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bridge/command.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using quorvel::bridge::Invocation;
using quorvel::bridge::Json;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t size = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 25u * 1024 * 1024;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;

  std::vector<std::uint8_t> file(size);
  std::mt19937 random(7);
  for (auto& b : file) b = static_cast<std::uint8_t>(random());

  // What the page sends today: the arguments object as JSON text with the bytes as numbers.
  std::string text = "{\"url\":\"http://127.0.0.1/bucket\",\"fields\":{},\"fileName\":\"a.bin\",\"fileBytes\":[";
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (i != 0) text += ',';
    text += std::to_string(file[i]);
  }
  text += "]}";

  std::vector<double> json_ms;
  std::vector<double> binary_ms;
  const long rss_before = peak_rss_kib();
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    Invocation call;
    call.command = "upload_presigned_post";
    call.args = Json::parse(text);
    const auto bytes = quorvel::bridge::require_bytes(call, "fileBytes");
    json_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (bytes != file) return 1;
  }
  const long rss_after_json = peak_rss_kib();
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    Invocation call;
    call.command = "upload_presigned_post";
    call.args = Json::parse(R"({"url":"http://127.0.0.1/bucket","fields":{},"fileName":"a.bin"})");
    call.binary["fileBytes"] = file;  // the transport hands over its buffer: one copy
    const auto bytes = quorvel::bridge::require_bytes(call, "fileBytes");
    binary_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (bytes != file) return 1;
  }

  const double json = median(json_ms);
  const double binary = median(binary_ms);
  std::printf("file_size: %.1f MiB\n", static_cast<double>(size) / (1024 * 1024));
  std::printf("json_text_size: %.1f MiB\n", static_cast<double>(text.size()) / (1024 * 1024));
  std::printf("json_array_decode: %.1f ms\n", json);
  std::printf("binary_argument_decode: %.1f ms\n", binary);
  std::printf("json_to_binary_ratio: %.1f x\n", json / std::max(binary, 0.001));
  std::printf("json_decode_peak_rss_growth: %.1f MiB\n", static_cast<double>(rss_after_json - rss_before) / 1024);
  return 0;
}
