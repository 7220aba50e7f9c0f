/*
 * Opens a web context to WebDriver sessions when the environment asks for it, describing the
 * application to a session as it starts and handing it an existing view when it wants a window.
 */
#include "framework/automation.hpp"

#include <cstdlib>

namespace caisse::framework {

namespace {

struct Automation {
    AppIdentity identity;
    std::function<WebKitWebView*()> main_view;
};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<Automation*>(data)->main_view();
}

void on_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* automation = static_cast<Automation*>(data);
    const AppIdentity& identity = automation->identity;
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, identity.product_name.c_str());
    webkit_application_info_set_version(info, identity.version.major, identity.version.minor, identity.version.patch);
    // The session keeps its own reference to the info, so the one from the constructor is released
    // right after.
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), automation);
}

}  // namespace

bool allow_automation(WebKitWebContext* context, const AppIdentity& identity,
                      std::function<WebKitWebView*()> main_view) {
    if (!std::getenv("WEBKIT_INSPECTOR_SERVER")) return false;
    webkit_web_context_set_automation_allowed(context, TRUE);
    // Sessions come and go for the life of the process; so does this.
    static Automation automation;
    // Filled before the signal is connected, since the handlers read it through a raw pointer. A
    // second call would replace the values for handlers already connected.
    automation = Automation{identity, std::move(main_view)};
    g_signal_connect(context, "automation-started", G_CALLBACK(on_started), &automation);
    return true;
}

}  // namespace caisse::framework
