#include "bridges/window.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "framework/args.hpp"

namespace caisse::bridges {

namespace {

using framework::WindowHost;

Result<std::string> target_label(const framework::ArgReader& args, const framework::BridgeCall& call) {
    const Json* v = args.find("label");
    if (!v || v->is_null()) return call.window_label;
    if (!v->is_string()) return err(args.error("label", "expected a string"));
    return v->get<std::string>();
}

void answer(const framework::BridgeCall& call, const Result<void>& r) {
    if (r) {
        call.respond.resolve(nullptr);
    } else {
        call.respond.reject(r.error());
    }
}

std::string theme() {
    // Called on the main thread like every window operation.
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return "light";
    gboolean dark = FALSE;
    gchar* name = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &name, nullptr);
    const bool named_dark = name && std::strstr(name, "-dark") != nullptr;
    g_free(name);
    return dark || named_dark ? "dark" : "light";
}

Result<double> scale_of(WindowHost& host, const std::string& label) {
    auto facts = host.window_facts(label);
    if (!facts) return err(facts.error());
    const double scale = facts->value("scaleFactor", 1.0);
    return scale > 0 ? scale : 1.0;
}

// Two whole numbers of the call, turned into logical pixels for the window.
Result<std::pair<int, int>> logical_pair(WindowHost& host, const std::string& label, const framework::ArgReader& args,
                                         const char* a, const char* b) {
    auto first = args.integer(a);
    if (!first) return err(first.error());
    auto second = args.integer(b);
    if (!second) return err(second.error());
    std::string unit = "physical";
    if (const Json* u = args.find("unit"); u && !u->is_null()) {
        if (!u->is_string() || (*u != "physical" && *u != "logical"))
            return err(args.error("unit", "expected \"physical\" or \"logical\""));
        unit = u->get<std::string>();
    }
    if (unit == "logical") return std::pair<int, int>(static_cast<int>(*first), static_cast<int>(*second));
    auto scale = scale_of(host, label);
    if (!scale) return err(scale.error());
    return std::pair<int, int>(static_cast<int>(std::lround(static_cast<double>(*first) / *scale)),
                               static_cast<int>(std::lround(static_cast<double>(*second) / *scale)));
}

bool optional_flag(const framework::ArgReader& args, const char* key, bool fallback) {
    const Json* v = args.find(key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

// Relative pages of the embedded files, or the host's own origin.
bool local_page(const std::string& url) {
    if (url.rfind("caisse://localhost/", 0) == 0) return true;
    if (url.rfind("//", 0) == 0 || url.find('\\') != std::string::npos) return false;
    const auto colon = url.find(':');
    return colon == std::string::npos || colon > url.find_first_of("/?#");
}

}  // namespace

Json monitor_json(const framework::MonitorInfo& m) {
    return Json{{"name", m.name.empty() ? Json(nullptr) : Json(m.name)},
                {"position", {{"x", m.position.x}, {"y", m.position.y}}},
                {"size", {{"width", m.size.width}, {"height", m.size.height}}},
                {"scaleFactor", m.scale_factor}};
}

std::optional<framework::MonitorInfo> monitor_at(const std::vector<framework::MonitorInfo>& monitors, int x, int y) {
    for (const auto& m : monitors) {
        if (x >= m.position.x && x < m.position.x + m.size.width && y >= m.position.y &&
            y < m.position.y + m.size.height)
            return m;
    }
    return std::nullopt;
}

bool valid_label(const std::string& label) {
    return !label.empty() && std::all_of(label.begin(), label.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
    });
}

void WindowBridge::handle(framework::BridgeCall call) {
    WindowHost& host = *call.windows;
    const std::string command = "window." + call.operation;
    framework::ArgReader args(command, call.args);
    const std::string& op = call.operation;
    const auto nullable = [](const std::optional<framework::MonitorInfo>& m) {
        return m ? monitor_json(*m) : Json(nullptr);
    };

    if (op == "get_all_windows") return call.respond.resolve(host.window_labels());
    if (op == "available_monitors") {
        Json out = Json::array();
        for (const auto& m : host.monitors()) out.push_back(monitor_json(m));
        return call.respond.resolve(out);
    }
    if (op == "primary_monitor") return call.respond.resolve(nullable(host.primary_monitor()));
    if (op == "monitor_from_point") {
        auto x = args.integer("x");
        if (!x) return call.respond.reject(x.error());
        auto y = args.integer("y");
        if (!y) return call.respond.reject(y.error());
        return call.respond.resolve(nullable(monitor_at(host.monitors(), static_cast<int>(*x), static_cast<int>(*y))));
    }
    if (op == "cursor_position") {
        auto p = host.cursor_position();
        return call.respond.resolve(p ? Json{{"x", p->x}, {"y", p->y}} : Json(nullptr));
    }
    if (op == "theme") return call.respond.resolve(theme());
    if (op == "activity_name" || op == "scene_identifier") return call.respond.resolve(nullptr);  // mobile systems only

    auto label = target_label(args, call);
    if (!label) return call.respond.reject(label.error());

    if (op == "current_monitor") {
        if (!host.has_window(*label)) return call.respond.reject("window not found: " + *label);
        return call.respond.resolve(nullable(host.current_monitor(*label)));
    }
    if (op == "close") return answer(call, host.close_window(*label));
    if (op == "destroy") return answer(call, host.destroy_window(*label));
    if (op == "set_focus") return answer(call, host.focus_window(*label));
    if (op == "show") return answer(call, host.show_window(*label));
    if (op == "set_position" || op == "set_size") {
        const bool position = op == "set_position";
        auto pair = logical_pair(host, *label, args, position ? "x" : "width", position ? "y" : "height");
        if (!pair) return call.respond.reject(pair.error());
        if (position) return answer(call, host.set_position(*label, {pair->first, pair->second}));
        return answer(call, host.set_size(*label, {pair->first, pair->second}));
    }

    auto facts = host.window_facts(*label);
    if (!facts) return call.respond.reject(facts.error());
    const Json& f = *facts;
    const Json position = f.value("innerPosition", Json{{"x", 0}, {"y", 0}});
    const Json size = f.value("innerSize", Json{{"width", 0}, {"height", 0}});
    if (op == "inner_position") return call.respond.resolve(position);
    if (op == "inner_size") return call.respond.resolve(size);
    // Outer geometry includes the window manager's frame; without one it is the inner one.
    if (op == "outer_position") return call.respond.resolve(f.value("outerPosition", position));
    if (op == "outer_size") return call.respond.resolve(f.value("outerSize", size));
    if (op == "scale_factor") return call.respond.resolve(f.value("scaleFactor", 1.0));
    if (op == "title") return call.respond.resolve(f.value("title", std::string()));
    static const std::pair<const char*, std::pair<const char*, bool>> flags[] = {
        {"is_always_on_top", {"alwaysOnTop", false}}, {"is_closable", {"closable", true}},
        {"is_decorated", {"decorated", true}},        {"is_enabled", {"enabled", true}},
        {"is_focused", {"focused", false}},           {"is_fullscreen", {"fullscreen", false}},
        {"is_maximizable", {"maximizable", true}},    {"is_maximized", {"maximized", false}},
        {"is_minimizable", {"minimizable", true}},    {"is_minimized", {"minimized", false}},
        {"is_resizable", {"resizable", true}},        {"is_visible", {"visible", false}},
    };
    for (const auto& [name, key] : flags) {
        if (op == name) return call.respond.resolve(f.value(key.first, key.second));
    }
    call.respond.reject("unknown operation " + command);
}

void WebviewBridge::handle(framework::BridgeCall call) {
    WindowHost& host = *call.windows;
    const std::string command = "webview." + call.operation;
    framework::ArgReader args(command, call.args);
    const std::string& op = call.operation;

    if (op == "create") {
        framework::WebviewWindowOptions o;
        auto label = args.string("label");
        if (!label) return call.respond.reject(label.error());
        if (!valid_label(*label))
            return call.respond.reject(args.error("label", "letters, digits, -, /, : and _ only"));
        auto url = args.string("url");
        if (!url) return call.respond.reject(url.error());
        if (!local_page(*url)) return call.respond.reject(args.error("url", "only the interface's own pages"));
        o.label = *label;
        o.url = *url;
        if (const Json* t = args.find("title"); t && t->is_string()) o.title = t->get<std::string>();
        auto x = args.optional_integer("x"), y = args.optional_integer("y");
        auto w = args.optional_integer("width"), h = args.optional_integer("height");
        for (const auto* r : {&x, &y, &w, &h})
            if (!*r) return call.respond.reject(r->error());
        if (x->has_value() != y->has_value()) return call.respond.reject(args.error("x", "x and y go together"));
        if (w->has_value() != h->has_value())
            return call.respond.reject(args.error("width", "width and height go together"));
        if (x->has_value()) o.position = framework::Point{static_cast<int>(**x), static_cast<int>(**y)};
        if (w->has_value()) {
            if (**w <= 0 || **h <= 0) return call.respond.reject(args.error("width", "must be positive"));
            o.size = framework::Size{static_cast<int>(**w), static_cast<int>(**h)};
        }
        o.decorations = optional_flag(args, "decorations", true);
        o.resizable = optional_flag(args, "resizable", true);
        o.closable = optional_flag(args, "closable", true);
        o.minimizable = optional_flag(args, "minimizable", true);
        o.maximizable = optional_flag(args, "maximizable", true);
        o.focus = optional_flag(args, "focus", true);
        o.focusable = optional_flag(args, "focusable", true);
        o.visible = optional_flag(args, "visible", true);
        o.always_on_top = optional_flag(args, "alwaysOnTop", false);
        o.skip_taskbar = optional_flag(args, "skipTaskbar", false);
        o.fullscreen = optional_flag(args, "fullscreen", false);
        // The creating page also hears the outcome as an event, so it can
        // wait on one signal whichever way the answer goes.
        auto created = host.create_webview_window(o);
        if (created) {
            host.emit(call.window_label, "webview:created", Json{{"label", o.label}});
        } else {
            host.emit(call.window_label, "webview:error", Json{{"label", o.label}, {"error", created.error()}});
        }
        return answer(call, created);
    }
    if (op == "get_all") return call.respond.resolve(host.window_labels());

    auto label = target_label(args, call);
    if (!label) return call.respond.reject(label.error());
    if (op == "position" || op == "size") {
        auto facts = host.window_facts(*label);
        if (!facts) return call.respond.reject(facts.error());
        // Each web view fills its window.
        if (op == "position") return call.respond.resolve(Json{{"x", 0}, {"y", 0}});
        return call.respond.resolve(facts->value("innerSize", Json{{"width", 0}, {"height", 0}}));
    }
    if (op == "set_zoom") {
        const Json* v = args.find("value");
        if (!v || !v->is_number()) return call.respond.reject(args.error("value", "expected a number"));
        return answer(call, host.set_zoom(*label, v->get<double>()));
    }
    call.respond.reject("unknown operation " + command);
}

}  // namespace caisse::bridges
