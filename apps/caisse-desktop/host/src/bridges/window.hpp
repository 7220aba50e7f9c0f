#pragma once

#include <optional>
#include <string>

#include "framework/bridge.hpp"
#include "framework/json.hpp"
#include "framework/window_host.hpp"

namespace caisse::bridges {

// A monitor as pages see it: {name, position: {x, y}, size: {width, height},
// scaleFactor}, in physical pixels; an empty name is null.
Json monitor_json(const framework::MonitorInfo& m);

// The monitor whose area holds the physical point (position inclusive,
// position + size exclusive).
std::optional<framework::MonitorInfo> monitor_at(const std::vector<framework::MonitorInfo>& monitors, int x, int y);

// Window and web-view labels: letters, digits, "-", "/", ":" and "_".
bool valid_label(const std::string& label);

// "window": queries and the six setters on the window named by `label`
// (the caller's own when absent). Positions and sizes are physical pixels
// unless `unit` is "logical".
class WindowBridge final : public framework::Bridge {
public:
    std::string_view name() const override { return "window"; }
    void handle(framework::BridgeCall call) override;
};

// "webview": create {label, url, title, x, y, width, height (logical),
// decorations, resizable, focus, focusable, visible, alwaysOnTop, skipTaskbar,
// fullscreen}, get_all, position, size, set_zoom {value}. New windows show
// pages of the embedded interface only.
class WebviewBridge final : public framework::Bridge {
public:
    std::string_view name() const override { return "webview"; }
    void handle(framework::BridgeCall call) override;
};

}  // namespace caisse::bridges
