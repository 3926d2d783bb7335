/*
 * Downloads a web attachment to a path the user picks. The link is parsed and checked before
 * anything else, so a bad link fails without a dialog. The save dialog then runs on the blocking
 * pool, and a cancel answers null before any client or request exists. The whole body is gathered
 * in memory and handed to replace_file_contents, again on the blocking pool, only after the
 * transfer succeeded, so any failure leaves the chosen path as it was.
 */
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <vector>

#include "links/web_url.hpp"
#include "transfers/atomic_file.hpp"
#include "transfers/commands.hpp"
#include "transfers/file_name.hpp"

namespace quorvel::transfers {

bridge::Json download_attachment_to_path(const bridge::Invocation& call, TransferDeps& deps) {
  const std::string url_text = bridge::require_string(call, "url");
  const std::string file_name = bridge::require_string(call, "fileName");

  const auto url = links::parse_absolute_url(url_text);
  if (!url) throw bridge::CommandError(text::invalid_file_link);
  if (!url->is_web()) throw bridge::CommandError(text::download_web_only);
  const std::string suggested = sanitize_file_name(file_name);

  std::optional<std::filesystem::path> chosen;
  try {
    chosen = bridge::run_blocking(deps.blocking, [&] { return deps.save_dialog.ask(suggested); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvel: the save dialog failed: %s\n", e.what());
    throw bridge::CommandError(text::dialog_failed);
  }
  if (!chosen) return nullptr;

  auto client = build_local_aware_http_client(*url, deps.http);
  if (!client) throw bridge::CommandError(text::client_failed);

  std::vector<std::uint8_t> body;
  bool bad_status = false;
  bool out_of_memory = false;
  // The status is checked as each chunk arrives, so an error response's body is never kept;
  // returning false makes libcurl abort the transfer.
  const HttpResult result = client->get(url->text, [&](std::span<const std::uint8_t> chunk) {
    const long status = client->status();
    if (status < 200 || status > 299) {
      bad_status = true;
      return false;
    }
    try {
      body.insert(body.end(), chunk.begin(), chunk.end());
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
      return false;
    }
    return true;
  });
  // This runs before transport_ok because a sink stop also produces a transport error. A 404 with
  // no body never reaches the sink, hence the second test on result.status.
  if (bad_status || (result.status != 0 && !result.success_status())) {
    std::fprintf(stderr, "quorvel: download answered status %ld\n", result.status);
    throw bridge::CommandError(text::download_failed);
  }
  // Example: a 200 whose declared 5000-byte body ends early gives read_failed, while an
  // unreachable server (status 0) gives download_failed.
  if (!result.transport_ok()) {
    std::fprintf(stderr, "quorvel: download failed: %s\n", result.error.c_str());
    // With a success status in hand the failure happened while the body arrived.
    throw bridge::CommandError(result.status != 0 || out_of_memory ? text::read_failed
                                                                  : text::download_failed);
  }

  try {
    bridge::run_blocking(deps.blocking, [&] { replace_file_contents(*chosen, body); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvel: saving the download failed: %s\n", e.what());
    throw bridge::CommandError(text::write_failed);
  }
  return target_path_to_string(*chosen);
}

}  // namespace quorvel::transfers
