#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/call_stream.hpp"
#include "framework/window_event.hpp"
#include "framework/window_host.hpp"
#include "framework/window_state.hpp"

namespace caisse::framework {

// The scripts every window's page gets at document start.
struct PageScripts {
    std::string bridge_world;  // run in the bridge's own script world
    std::string page;          // run in the page's world
};

// The page a script message came from.
struct MessageSender {
    const std::string& label;
    WebKitWebView* view;
    CallAssembler& calls;  // parts of the page's large calls
};

// The application's windows on GTK, each filled by one web view: window
// signals, the remembered geometry and every window operation. Main thread only.
class GtkWindows final : public WindowHost {
public:
    using EventSink = std::function<void(const std::string& label, WindowEvent)>;
    using MessageHandler =
        std::function<void(const MessageSender& sender, JSCValue* message, WebKitScriptMessageReply* reply)>;

    // `remembered` may be null: no window keeps its geometry then.
    GtkWindows(WebKitWebContext* context, PageScripts scripts, std::unique_ptr<WindowStateStore> remembered,
               EventSink events, MessageHandler messages);
    ~GtkWindows() override;
    GtkWindows(const GtkWindows&) = delete;
    GtkWindows& operator=(const GtkWindows&) = delete;

    // Views made from now on are visible to the automation session (test builds).
    void set_automation(bool on);
    // From now on, the end of the last window ends the event loop.
    void quit_with_last_window();
    bool empty() const;
    WebKitWebView* view(const std::string& label) const;

    std::vector<std::string> window_labels() const override;
    bool has_window(const std::string& label) const override;
    Result<void> create_webview_window(const WebviewWindowOptions& options) override;
    Result<void> close_window(const std::string& label) override;
    Result<void> destroy_window(const std::string& label) override;
    Result<void> show_window(const std::string& label) override;
    Result<void> focus_window(const std::string& label) override;
    Result<void> set_position(const std::string& label, Point logical) override;
    Result<void> set_size(const std::string& label, Size logical) override;
    Result<void> set_zoom(const std::string& label, double zoom) override;
    Result<Json> window_facts(const std::string& label) const override;
    std::vector<MonitorInfo> monitors() const override;
    std::optional<MonitorInfo> current_monitor(const std::string& label) const override;
    std::optional<MonitorInfo> primary_monitor() const override;
    std::optional<Point> cursor_position() const override;
    void emit(const std::string& label, const std::string& event, const Json& payload) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace caisse::framework
