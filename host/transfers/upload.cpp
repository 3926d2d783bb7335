#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "links/web_url.hpp"
#include "transfers/commands.hpp"
#include "transfers/mime_type.hpp"

namespace quorvel::transfers {

std::string text::upload_failed(long status) {
  return "Dosya yüklenemedi (" + std::to_string(status) + ").";
}

namespace {

struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

// libcurl takes part names and file names as C strings; one with a NUL inside cannot be sent
// as given.
bool has_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

std::string escape_quoted(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '"') out += "%22";
    else if (c == '\r') out += "%0D";
    else if (c == '\n') out += "%0A";
    else out += c;
  }
  return out;
}

// The form body, built by libcurl: it writes every part header itself and escapes quotes and
// line breaks in names, so no field or file name can add a header or a part of its own.
std::unique_ptr<curl_mime, MimeDeleter> build_form(CURL* handle,
                                                   const std::map<std::string, std::string>& fields,
                                                   const std::string& file_name,
                                                   const std::vector<std::uint8_t>& bytes,
                                                   const std::optional<std::string>& content_type) {
  std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(handle));
  if (!mime) return nullptr;
  for (const auto& [name, value] : fields) {
    curl_mimepart* part = curl_mime_addpart(mime.get());
    if (part == nullptr || has_nul(name) || curl_mime_name(part, name.c_str()) != CURLE_OK ||
        curl_mime_data(part, value.data(), value.size()) != CURLE_OK) {
      return nullptr;
    }
  }
  // The file part's disposition is written here rather than by curl_mime_filename: given a
  // file name, libcurl would also guess a content type from its extension, and a part without
  // a type from the form must carry none. Quotes and line breaks are percent-encoded as
  // browsers do, so the name cannot end the header.
  curl_mimepart* file = curl_mime_addpart(mime.get());
  if (file == nullptr || has_nul(file_name) ||
      curl_mime_data(file, reinterpret_cast<const char*>(bytes.data()), bytes.size()) != CURLE_OK) {
    return nullptr;
  }
  curl_slist* headers = curl_slist_append(
      nullptr, ("Content-Disposition: form-data; name=\"file\"; filename=\"" + escape_quoted(file_name) + "\"").c_str());
  if (headers == nullptr || curl_mime_headers(file, headers, 1) != CURLE_OK) {
    curl_slist_free_all(headers);
    return nullptr;
  }
  if (content_type && curl_mime_type(file, content_type->c_str()) != CURLE_OK) return nullptr;
  return mime;
}

}  // namespace

bridge::Json upload_presigned_post(const bridge::Invocation& call, TransferDeps& deps) {
  const std::string url_text = bridge::require_string(call, "url");
  const auto fields = bridge::require_string_map(call, "fields");
  const std::string file_name = bridge::require_string(call, "fileName");
  const std::vector<std::uint8_t> bytes = bridge::require_bytes(call, "fileBytes");

  const auto url = links::parse_absolute_url(url_text);
  if (!url) throw bridge::CommandError(text::invalid_upload_link);
  if (!url->is_web()) throw bridge::CommandError(text::upload_web_only);

  std::optional<std::string> content_type;
  if (const auto found = fields.find("Content-Type"); found != fields.end()) {
    content_type = found->second;
  } else if (const auto lower = fields.find("content-type"); lower != fields.end()) {
    content_type = lower->second;
  }
  if (content_type && !is_valid_mime_type(*content_type)) throw bridge::CommandError(text::bad_content_type);

  auto client = build_local_aware_http_client(*url, deps.http);
  if (!client) throw bridge::CommandError(text::client_failed);
  const auto form = build_form(client->handle(), fields, file_name, bytes, content_type);
  if (!form) throw bridge::CommandError(text::client_failed);

  const HttpResult result = client->post(url->text, form.get());
  // A store may answer (413, say) before it has read the whole body and then drop the
  // connection; its answer is what counts.
  if (result.status < 200) {
    std::fprintf(stderr, "quorvel: upload failed: %s\n", result.error.c_str());
    throw bridge::CommandError(text::storage_unreachable);
  }
  if (result.success_status()) return nullptr;
  if (result.status == 413) throw bridge::CommandError(text::too_large);
  if (result.status == 404) throw bridge::CommandError(text::storage_not_ready);
  throw bridge::CommandError(text::upload_failed(result.status));
}

}  // namespace quorvel::transfers
