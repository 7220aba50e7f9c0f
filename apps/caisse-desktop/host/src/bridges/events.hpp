#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "framework/app.hpp"
#include "framework/bridge.hpp"

namespace caisse::bridges {

// Which window listens to which event, as registered through "event.listen".
class ListenerRegistry {
public:
    std::int64_t add(const std::string& label, const std::string& event);
    void remove(const std::string& label, const std::string& event, std::int64_t id);
    std::vector<std::string> listeners_of(const std::string& event) const;
    void forget(const std::string& label);

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::map<std::string, std::set<std::int64_t>>> by_label_;
    std::int64_t next_ = 1;
};

// The process's registry, shared by the bridge and the window-event forwarder.
std::shared_ptr<ListenerRegistry> shared_listeners();

// Event names: letters, digits, "-", "/", ":" and "_".
bool valid_event_name(const std::string& event);

// "event": the event channel between windows.
//
//   emit_to {target, event, payload}   to the window labelled `target`
//   emit {event, payload}              to every window
//   listen {event} -> id               the page's listener is registered
//   unlisten {event, eventId}
class EventBridge final : public framework::Bridge {
public:
    explicit EventBridge(std::shared_ptr<ListenerRegistry> registry = shared_listeners())
        : registry_(std::move(registry)) {}
    std::string_view name() const override { return "event"; }
    void handle(framework::BridgeCall call) override;

private:
    std::shared_ptr<ListenerRegistry> registry_;
};

// Sends a window's events to the windows that listen to them, as host events
// "window:moved" {label, x, y}, "window:resized" {label, width, height}
// (physical pixels), "window:focus", "window:blur", "window:close-requested",
// "window:destroyed", "window:scale-change", "window:theme-changed" {label}.
void forward_window_event(framework::WindowHost& host, ListenerRegistry& registry, const std::string& label,
                          framework::WindowEvent event);
// The same with the shared registry, as a framework window listener.
void forward_window_events(framework::Application& app, const std::string& label, framework::WindowEvent event);

}  // namespace caisse::bridges
