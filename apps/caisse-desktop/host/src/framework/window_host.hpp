#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/json.hpp"
#include "framework/result.hpp"

namespace caisse::framework {

struct Point {
    int x = 0, y = 0;
};
struct Size {
    int width = 0, height = 0;
};

struct MonitorInfo {
    std::string name;
    Point position;  // physical pixels
    Size size;       // physical pixels
    double scale_factor = 1;
};

// A new web-view window: one the application opens at start, or one a page asks for.
struct WebviewWindowOptions {
    std::string label;
    std::string url;  // a page of the embedded files ("customer-display.html") or an absolute URL
    std::string title;
    std::optional<Point> position;  // logical pixels
    std::optional<Size> size;       // logical pixels
    bool decorations = true;
    bool fullscreen = false;
    bool focus = true;      // takes the focus when first shown
    bool focusable = true;  // may take the focus at all (clicks, the window manager)
    bool visible = true;
    bool resizable = true;
    bool closable = true;
    bool minimizable = true;
    bool maximizable = true;
    bool always_on_top = false;
    bool skip_taskbar = false;
    // For the windows the application opens at start; pages never ask for it.
    bool maximized = false;
};

// The windows of the application as bridges see them. Every call happens on
// the main thread (bridges are called there).
class WindowHost {
public:
    virtual ~WindowHost() = default;

    virtual std::vector<std::string> window_labels() const = 0;
    virtual bool has_window(const std::string& label) const = 0;
    virtual Result<void> create_webview_window(const WebviewWindowOptions& options) = 0;
    virtual Result<void> close_window(const std::string& label) = 0;    // a close request
    virtual Result<void> destroy_window(const std::string& label) = 0;  // immediate
    virtual Result<void> show_window(const std::string& label) = 0;
    virtual Result<void> focus_window(const std::string& label) = 0;
    virtual Result<void> set_position(const std::string& label, Point logical) = 0;
    virtual Result<void> set_size(const std::string& label, Size logical) = 0;
    virtual Result<void> set_zoom(const std::string& label, double zoom) = 0;
    // Window facts for queries: position, sizes, flags, title, scale factor, theme.
    virtual Result<Json> window_facts(const std::string& label) const = 0;
    virtual std::vector<MonitorInfo> monitors() const = 0;
    virtual std::optional<MonitorInfo> current_monitor(const std::string& label) const = 0;
    virtual std::optional<MonitorInfo> primary_monitor() const = 0;
    virtual std::optional<Point> cursor_position() const = 0;

    // Sends a host event to one window, or to every window when label is empty.
    virtual void emit(const std::string& label, const std::string& event, const Json& payload) = 0;
};

}  // namespace caisse::framework
