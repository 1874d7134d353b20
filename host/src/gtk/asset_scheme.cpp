/*
 * Connects WebKit's custom-scheme requests to serve_asset. register_asset_scheme installs
 * answer_request for the configured scheme, with the config as its user data. Each request is
 * answered either with a not-found error or with a response built from the AssetResponse's body,
 * status, content type and headers. The config is read through a raw pointer on every request.
 */
#include "gtk/asset_scheme.hpp"

#include <iostream>
#include <string>

#include "app/origin/serve_asset.hpp"
#include "gtk/gobject_ptr.hpp"

namespace velmora::gtk {
namespace {

void answer_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* config = static_cast<const app::Config*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // A missing URI is served as the empty URL, and fallback lines from serve_asset go to standard
  // error.
  std::optional<app::AssetResponse> answer =
      app::serve_asset(config->assets, config->origin, uri == nullptr ? "" : uri, std::cerr);
  if (!answer) {
    g_autoptr(GError) error =
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such asset");
    // When not even the start page exists, the page sees a not-found I/O error rather than an HTTP
    // status.
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }

  // The size is taken before the body is moved out.
  const auto size = static_cast<gint64>(answer->body.size());
  // The body moves to the heap so that the GBytes can point at it without copying. The free
  // function deletes it when the bytes are released, which may be after this function returns.
  auto* body = new std::string(std::move(answer->body));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer b) { delete static_cast<std::string*>(b); }, body);
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  auto owned_response = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), size));
  WebKitURISchemeResponse* response = owned_response.get();
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer->status),
                                        answer->reason.c_str());
  // The content type goes both on the response and among the headers:
  // without the header, fetch() in the page sees no content type at all.
  webkit_uri_scheme_response_set_content_type(response, answer->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer->headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // Adds the content type only when serve_asset's headers lack it, so it is never sent twice.
  if (soup_message_headers_get_one(headers, "Content-Type") == nullptr) {
    soup_message_headers_append(headers, "Content-Type", answer->content_type.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const app::Config& config) {
  const std::string scheme(config.uri_scheme);
  // The config is cast to non-const only to fit gpointer; answer_request reads it as const. No
  // destroy notify is given, so the context never frees it.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer_request,
                                         const_cast<app::Config*>(&config), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace velmora::gtk
