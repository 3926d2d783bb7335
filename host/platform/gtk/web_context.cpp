/*
 * Serves the application's scheme for WebKit and builds the one shared web context that registers
 * it. serve_asset answers every non-POST request from the configured asset store, adding a
 * Content-Security-Policy to HTML. POST is accepted only at the staging path, where
 * stage_request_body reads the body asynchronously into the staged-bytes store and answers with
 * its token. application_web_context creates the context on its first call, with data and cache
 * directories named after the application identifier.
 */
#include "platform/gtk/web_context.hpp"

#include <libsoup/soup.h>

#include "bridge/staged_bytes.hpp"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::platform::gtk {
namespace {

void finish_with_error(WebKitURISchemeRequest* request, const char* message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Answers a plain-text body with the given status; the response holds its own references, so the
// local ones are dropped once it is finished.
void finish_with_text(WebKitURISchemeRequest* request, guint status, const std::string& text) {
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(text.size()));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", "text/plain");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// A file the page hands over for a later call: read the whole body without blocking the main
// loop, stage it, answer its token.
void stage_request_body(WebKitURISchemeRequest* request) {
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  // A request without a body stages an empty file, so it still gets a token; 413 means the store
  // refused it.
  if (!body) {
    const auto token = bridge::staged_bytes().put({});
    finish_with_text(request, token ? 200 : 413, token ? *token : std::string("too large"));
    return;
  }
  GOutputStream* sink = g_memory_output_stream_new_resizable();
  // The request is referenced so it stays alive until the splice callback finishes it and drops
  // the reference.
  g_object_ref(request);
  g_output_stream_splice_async(
      sink, body,
      static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                            G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
      G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* pending = static_cast<WebKitURISchemeRequest*>(data);
        GError* error = nullptr;
        g_output_stream_splice_finish(G_OUTPUT_STREAM(source), result, &error);
        if (error) {
          std::fprintf(stderr, "quorvel: a staged file could not be read: %s\n", error->message);
          g_error_free(error);
          finish_with_text(pending, 400, "unreadable body");
        } else {
          auto* memory = G_MEMORY_OUTPUT_STREAM(source);
          const auto* data_begin = static_cast<const std::uint8_t*>(g_memory_output_stream_get_data(memory));
          const gsize size = g_memory_output_stream_get_data_size(memory);
          // The bytes are copied out of the memory stream, which is released just below.
          auto token = bridge::staged_bytes().put(std::vector<std::uint8_t>(data_begin, data_begin + size));
          if (token) {
            finish_with_text(pending, 200, *token);
          } else {
            finish_with_text(pending, 413, "too large");
          }
        }
        g_object_unref(source);
        g_object_unref(pending);
      },
      request);
}

// Runs on the main context, where WebKit calls scheme handlers, so every request is finished
// there too.
void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  const auto* context = static_cast<const config::Context*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // POST is accepted only at the staging path; any other POST gets 405, and every other method is
  // served as an asset.
  if (method && std::string_view(method) == "POST") {
    if (path && std::string_view(path) == bridge::staged_bytes_path) {
      stage_request_body(request);
    } else {
      finish_with_text(request, 405, "not allowed");
    }
    return;
  }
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

  // The body moves to the heap and is freed by GBytes once WebKit releases it, so it is not copied
  // again.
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
  // Only HTML documents get the Content-Security-Policy header.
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
  // A function-local static: the first call builds the context and later calls return it, ignoring
  // the context they pass, so the first Context must outlive it because serve_asset keeps using
  // its address.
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

    // serve_asset receives the Context as user data; the cast only drops const to fit the C
    // callback signature.
    webkit_web_context_register_uri_scheme(created, config::app_scheme, &serve_asset,
                                           const_cast<config::Context*>(&context), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(created);
    // Marked secure so pages on the scheme count as a secure context, and CORS-enabled so
    // cross-origin requests to it are allowed.
    webkit_security_manager_register_uri_scheme_as_secure(security, config::app_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config::app_scheme);
    return created;
  }();
  return web_context;
}

}  // namespace quorvel::platform::gtk
