/*
 * Writes one-line records to stderr under a single mutex, so lines from concurrent requests never
 * interleave. Control characters in every piece of text are replaced before writing.
 */
#include "http/request_log.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace quorvel::http {

namespace {

std::mutex& log_mutex() {
  // A function-local static, created on first use.
  static std::mutex mutex;
  return mutex;
}

void write_line(const std::string& line) {
  std::lock_guard lock(log_mutex());
  std::fwrite(line.data(), 1, line.size(), stderr);
  // Flushed per line so each record shows up at once.
  std::fflush(stderr);
}

// Control characters in a client-chosen path must not forge extra log lines.
void append_clean(std::string& out, std::string_view text) {
  // Newline, carriage return, tab and DEL each become '?'.
  for (char c : text) out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
}

}  // namespace

void log_request(std::string_view method, std::string_view target, int status, double milliseconds) {
  std::string line;
  append_clean(line, method);
  line += ' ';
  // Everything from '?' on is dropped.
  append_clean(line, target.substr(0, target.find('?')));
  char tail[48];
  // Produces, for example, " 404 12.3ms" followed by a newline.
  std::snprintf(tail, sizeof tail, " %d %.1fms\n", status, milliseconds);
  line += tail;
  write_line(line);
}

void log_error(std::string_view text) {
  std::string line = "error: ";
  append_clean(line, text);
  line += '\n';
  write_line(line);
}

void log_info(std::string_view text) {
  std::string line;
  append_clean(line, text);
  line += '\n';
  write_line(line);
}

}  // namespace quorvel::http
