// The smallest GTK 3 + WebKitGTK host that shows the till's built page the way
// the real host does: the same renderer setting, a secure CORS-enabled
// caisse:// scheme, the same web view settings and a maximised 1200×800
// window. The start-up benchmark measures the real host against it.
//   minimal-host <built interface folder>
// WebKitWebDriver can drive it like the test build (automation on its context).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

std::string root;
WebKitWebView* view = nullptr;

// Goes by the end of the path, case included: "/index.html" gives text/html, while "/app.js.map"
// falls through to the general binary type.
const char* content_type(const std::string& path) {
    auto ends = [&](std::string_view suffix) { return path.ends_with(suffix); };
    if (ends(".html")) return "text/html";
    if (ends(".js")) return "text/javascript";
    if (ends(".css")) return "text/css";
    if (ends(".svg")) return "image/svg+xml";
    if (ends(".json")) return "application/json";
    if (ends(".woff2")) return "font/woff2";
    return "application/octet-stream";
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") path = "/index.html";
    std::ifstream in(root + path, std::ios::binary);
    // Two dots in a row are refused anywhere in the path, even in a name like "/a..b.js", with the
    // same answer as a file that cannot be opened.
    if (path.find("..") != std::string::npos || !in) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The stream is read after this function has returned, so the bytes live on the heap and the
    // GBytes callback deletes them with the last reference.
    auto* held = new std::string(bytes.str());
    GBytes* data = g_bytes_new_with_free_func(
        held->data(), held->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, held);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(data)),
                                     content_type(path));
    // Gives up only the local references; WebKit keeps the stream while reading, and the stream
    // keeps the bytes.
    g_object_unref(stream);
    g_bytes_unref(data);
}

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer) { return view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "minimal-host");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // The final 0 leaves a value already in the environment alone. It has to be set before WebKit
    // starts its own processes, which inherit it.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    gtk_init(&argc, &argv);
    root = argc > 1 ? argv[1] : "dist";

    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new_ephemeral();
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_register_uri_scheme(context, "caisse", on_request, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "caisse");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "caisse");
    // The presence of the variable decides, even if it is empty; the context and the view must
    // both follow the same answer.
    const bool automation = std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
    if (automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
    }

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // The context and the automation flag can only be given at construction, hence g_object_new
    // with properties.
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                        "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Pelzo");
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    gtk_window_maximize(GTK_WINDOW(window));
    // The container takes over the view's floating reference, so the window owns it and the global
    // pointer is only borrowed.
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(view, "caisse://localhost/index.html");
    gtk_main();
    g_object_unref(context);
    return 0;
}
