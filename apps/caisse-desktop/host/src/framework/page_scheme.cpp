/*
 * Answers page requests on the host's own scheme from the embedded files and decides which
 * addresses a window may navigate to. Registration ties the scheme to a request handler, which
 * looks the path up, gives HTML its security policy and passes the bytes to WebKit as a stream.
 */
#include "framework/page_scheme.hpp"

#include <string>

#include "framework/csp.hpp"
#include "framework/gobject_ptr.hpp"
#include "framework/serving.hpp"

namespace caisse::framework {

namespace {

void finish_bytes(WebKitURISchemeRequest* request, std::string bytes, const std::string& content_type,
                  const std::string& policy) {
    // The string moves to the heap because WebKit reads the body after this function returns. The
    // GBytes points into it without copying and deletes it with its last reference.
    auto* holder = new std::string(std::move(bytes));
    GBytes* gbytes = g_bytes_new_with_free_func(
        holder->data(), holder->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, holder);
    const gssize length = static_cast<gssize>(g_bytes_get_size(gbytes));
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(gbytes));
    // The stream holds its own reference, so this drops only ours and the bytes stay alive until
    // the stream is gone.
    g_bytes_unref(gbytes);
    GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", content_type.c_str());
    if (!policy.empty()) soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto* assets = static_cast<const AssetSource*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto file = serve_window_request(*assets, path ? path : "");
    if (!file) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // Stays empty for anything but HTML, and finish_bytes then sends no policy header.
    std::string policy;
    if (file->content_type == "text/html") {
        auto page = apply_content_security_policy(file->key, std::move(file->bytes));
        file->bytes = std::move(page.html);
        policy = std::move(page.policy);
    }
    finish_bytes(request, std::move(file->bytes), file->content_type, policy);
}

}  // namespace

bool is_local_page(const char* uri) { return uri && on_origin(uri, page_origin()); }

bool may_start_navigation(const char* uri) {
    if (is_local_page(uri)) return true;
    if (!uri) return false;
    const std::string_view u(uri);
    // What a frame of the page may show; the page itself is judged by its answer.
    for (std::string_view scheme : {"https:", "http:", "blob:", "about:srcdoc"}) {
        // A case-sensitive prefix test: "about:srcdoc" passes, while "about:blank" and "data:"
        // addresses fall through to the refusal.
        if (u.substr(0, scheme.size()) == scheme) return true;
    }
    return false;
}

// Only the address of `assets` is kept, with no destroy callback, so it must outlive every request
// on the context.
void register_page_scheme(WebKitWebContext* context, const AssetSource& assets) {
    const std::string scheme(kPageScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_scheme_request,
                                           const_cast<AssetSource*>(&assets), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace caisse::framework
