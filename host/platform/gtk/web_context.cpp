#include "platform/gtk/web_context.hpp"

#include <libsoup/soup.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

namespace quorvel::platform::gtk {
namespace {

void finish_with_error(WebKitURISchemeRequest* request, const char* message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Runs on the main context, where WebKit calls scheme handlers, so every request is finished
// there too.
void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  const auto* context = static_cast<const config::Context*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  config::ServedAsset served;
  try {
    served = context->assets->serve(path ? path : "/");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorvel: cannot serve %s: %s\n", path ? path : "/", e.what());
    finish_with_error(request, "asset could not be served");
    return;
  }
  if (served.fell_back) {
    std::fprintf(stderr, "quorvel: asset %s not found, serving /index.html\n", path ? path : "");
  }

  auto* body = new std::string(std::move(served.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, served.mime_type.c_str());

  // WebKit drops a content type set separately once explicit headers are given, so it goes
  // into the headers too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served.mime_type.c_str());
  if (served.mime_type == "text/html") {
    soup_message_headers_append(headers, "Content-Security-Policy",
                                context->content_security_policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);

  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

WebKitWebContext* application_web_context(const config::Context& context) {
  static WebKitWebContext* web_context = [&context] {
    const std::string identifier = context.identity.identifier;
    char* data_dir = g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
    char* cache_dir = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr);
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
    g_free(data_dir);
    g_free(cache_dir);

    WebKitWebContext* created = webkit_web_context_new_with_website_data_manager(manager);
    // One application page with no history to go back to: keep no page or resource caches
    // beyond what the document itself needs.
    webkit_web_context_set_cache_model(created, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    g_object_unref(manager);

    webkit_web_context_register_uri_scheme(created, config::app_scheme, &serve_asset,
                                           const_cast<config::Context*>(&context), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(created);
    webkit_security_manager_register_uri_scheme_as_secure(security, config::app_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config::app_scheme);
    return created;
  }();
  return web_context;
}

}  // namespace quorvel::platform::gtk
