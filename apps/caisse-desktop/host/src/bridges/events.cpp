/*
 * Carries events between windows and from the host to the pages. Pages register through
 * EventBridge, which keeps their listener ids in a ListenerRegistry by window label and event
 * name; forward_window_event asks that registry which windows want a native window event and emits
 * to those alone. A page's own emit and emit_to go to the window host without consulting the
 * registry. Both sides share one registry by default, and its mutex guards each operation on it.
 */
#include "bridges/events.hpp"

#include <algorithm>
#include <cctype>

#include "framework/args.hpp"

namespace caisse::bridges {

// One counter serves all windows and events and ids are not reused, so a late unlisten with an old
// id cannot remove a newer listener.
std::int64_t ListenerRegistry::add(const std::string& label, const std::string& event) {
    std::lock_guard lock(mutex_);
    const std::int64_t id = next_++;
    by_label_[label][event].insert(id);
    return id;
}

// Unknown labels, events and ids are ignored, so removing a listener twice does no harm.
void ListenerRegistry::remove(const std::string& label, const std::string& event, std::int64_t id) {
    std::lock_guard lock(mutex_);
    auto l = by_label_.find(label);
    if (l == by_label_.end()) return;
    auto e = l->second.find(event);
    if (e == l->second.end()) return;
    e->second.erase(id);
    // listeners_of only tests whether the event key exists, so an empty set left behind would keep
    // the window listed as a listener.
    if (e->second.empty()) l->second.erase(e);
    if (l->second.empty()) by_label_.erase(l);
}

// A window appears once however many listeners it has. The labels are copied under the lock, so
// the caller can emit without holding it.
std::vector<std::string> ListenerRegistry::listeners_of(const std::string& event) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [label, events] : by_label_)
        if (events.count(event)) out.push_back(label);
    return out;
}

void ListenerRegistry::forget(const std::string& label) {
    std::lock_guard lock(mutex_);
    by_label_.erase(label);
}

std::shared_ptr<ListenerRegistry> shared_listeners() {
    // Initialising a local static is thread-safe in C++, so simultaneous first calls still get the
    // same registry.
    static const auto registry = std::make_shared<ListenerRegistry>();
    return registry;
}

bool valid_event_name(const std::string& event) {
    // "till:paid" passes while "till paid" fails on its space. Taking unsigned char matters
    // because isalnum is undefined for negative values.
    return !event.empty() && std::all_of(event.begin(), event.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
    });
}

void EventBridge::handle(framework::BridgeCall call) {
    const std::string command = "event." + call.operation;
    framework::ArgReader args(command, call.args);
    const std::string& op = call.operation;
    // Checked before the arguments, so a mistyped operation is reported as such and not as a
    // missing event.
    if (op != "emit_to" && op != "emit" && op != "listen" && op != "unlisten")
        return call.respond.reject("unknown operation " + command);

    auto event = args.string("event");
    if (!event) return call.respond.reject(event.error());
    if (!valid_event_name(*event))
        return call.respond.reject(args.error("event", "letters, digits, -, /, : and _ only"));

    // The label comes from the call and not from the arguments, so a page registers only for its
    // own window.
    if (op == "listen") return call.respond.resolve(registry_->add(call.window_label, *event));
    if (op == "unlisten") {
        auto id = args.integer("eventId");
        if (!id) return call.respond.reject(id.error());
        registry_->remove(call.window_label, *event, *id);
        return call.respond.resolve(nullptr);
    }
    const Json* payload = args.find("payload");
    // A missing payload is sent as null.
    const Json body = payload ? *payload : Json(nullptr);
    if (op == "emit") {
        call.windows->emit("", *event, body);
        return call.respond.resolve(nullptr);
    }
    auto target = args.string("target");
    if (!target) return call.respond.reject(target.error());
    if (target->empty()) return call.respond.reject(args.error("target", "a window label is needed"));
    call.windows->emit(*target, *event, body);
    call.respond.resolve(nullptr);
}

void forward_window_event(framework::WindowHost& host, ListenerRegistry& registry, const std::string& label,
                          framework::WindowEvent event) {
    using framework::WindowEvent;
    const char* name = nullptr;
    Json payload{{"label", label}};
    switch (event) {
        case WindowEvent::moved:
        case WindowEvent::resized: {
            // Without the window's facts there is no position or size to report, so nothing is
            // emitted.
            auto facts = host.window_facts(label);
            if (!facts) return;
            if (event == WindowEvent::moved) {
                name = "window:moved";
                const Json p = facts->value("innerPosition", Json::object());
                payload["x"] = p.value("x", 0);
                payload["y"] = p.value("y", 0);
            } else {
                name = "window:resized";
                const Json s = facts->value("innerSize", Json::object());
                payload["width"] = s.value("width", 0);
                payload["height"] = s.value("height", 0);
            }
            break;
        }
        case WindowEvent::focused:
            name = "window:focus";
            break;
        case WindowEvent::unfocused:
            name = "window:blur";
            break;
        case WindowEvent::close_requested:
            name = "window:close-requested";
            break;
        case WindowEvent::destroyed:
            name = "window:destroyed";
            break;
        case WindowEvent::scale_factor_changed:
            name = "window:scale-change";
            break;
        case WindowEvent::theme_changed:
            name = "window:theme-changed";
            break;
        case WindowEvent::drag_drop:
            name = "window:drag-drop";
            break;
        case WindowEvent::page_replaced:
            registry.forget(label);  // the new page registers its own listeners
            return;
    }
    // This has to precede listeners_of below, or the event would also be sent to the window that
    // has just gone.
    if (event == WindowEvent::destroyed) registry.forget(label);  // its page is gone with it
    // Each case above sets `name` or returns. A new WindowEvent value needs a case of its own, or
    // `name` is still null here.
    for (const auto& listener : registry.listeners_of(name)) host.emit(listener, name, payload);
}

void forward_window_events(framework::Application& app, const std::string& label, framework::WindowEvent event) {
    forward_window_event(app, *shared_listeners(), label, event);
}

}  // namespace caisse::bridges
