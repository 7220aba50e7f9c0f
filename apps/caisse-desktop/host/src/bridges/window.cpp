/*
 * Answers page calls about native windows, monitors and web views. Both handle() methods wrap the
 * call, its window host and an argument reader in a WindowCall, then look the operation up by name
 * in a static table. Operations on an existing window first settle its label, falling back to the
 * calling window, then act on the host or read a value from the window's facts. Outcomes go back
 * through the call's responder, failures as a rejection text. GTK itself is asked only for the
 * theme.
 */
#include "bridges/window.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "bridges/support.hpp"
#include "framework/args.hpp"

namespace caisse::bridges {

namespace {

using framework::WindowHost;

// An absent or null label means the calling window. A label of another type is an error, so that a
// mistyped argument does not act on the caller's window by surprise.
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
    // g_object_get hands back a newly allocated string, hence the g_free below. The name can stay
    // null, which both the test and g_free cope with.
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &name, nullptr);
    // A theme can be dark by name alone, as with Adwaita-dark, while the preference flag is off,
    // so either sign counts.
    const bool named_dark = name && std::strstr(name, "-dark") != nullptr;
    g_free(name);
    return dark || named_dark ? "dark" : "light";
}

// Physical pixels per logical one. A missing, zero or negative factor becomes 1.0, so logical_pair
// can divide by the result; a failure to get the facts is passed on.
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
    // At scale 1.5 a physical 300 becomes 200, and 100 becomes 66.67, rounded to 67.
    return std::pair<int, int>(static_cast<int>(std::lround(static_cast<double>(*first) / *scale)),
                               static_cast<int>(std::lround(static_cast<double>(*second) / *scale)));
}

// A value that is not a boolean counts as absent and gives the fallback, without an error.
bool optional_flag(const framework::ArgReader& args, const char* key, bool fallback) {
    const Json* v = args.find(key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

// Relative pages of the embedded files, or the host's own origin.
bool local_page(const std::string& url) {
    // The slash after the host is part of the test: it ends the name, so a longer host that merely
    // starts with "localhost" does not match.
    if (url.rfind("caisse://localhost/", 0) == 0) return true;
    // Two leading slashes name another host, and URL parsers may read a backslash as a slash, so
    // both are refused.
    if (url.rfind("//", 0) == 0 || url.find('\\') != std::string::npos) return false;
    const auto colon = url.find(':');
    // A colon ahead of the first "/", "?" or "#" marks a scheme. "/list?t=10:30" passes, as its
    // colon (10) comes after the slash (0); "mailto:a" is refused, as find_first_of gives npos,
    // which no colon position exceeds.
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
        // With two monitors 1920 wide at x = 0 and x = 1920, the point x = 1920 belongs to the
        // second alone. Where areas overlap, the first in the list wins.
        if (x >= m.position.x && x < m.position.x + m.size.width && y >= m.position.y &&
            y < m.position.y + m.size.height)
            return m;
    }
    return std::nullopt;
}

bool valid_label(const std::string& label) {
    // The parameter is unsigned because std::isalnum is undefined for negative values, which a
    // plain char can hold for a non-ASCII byte.
    return !label.empty() && std::all_of(label.begin(), label.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
    });
}

namespace {

// One window or web-view call as its operation sees it.
struct WindowCall {
    // Refers to the parameter of handle(), so an operation must be done with its WindowCall before
    // handle() returns and must not keep a reference to it.
    framework::BridgeCall& call;
    WindowHost& host;
    framework::ArgReader args;

    void resolve(Json value) const { call.respond.resolve(std::move(value)); }
    void reject(std::string error) const { call.respond.reject(std::move(error)); }
};

Json nullable(const std::optional<framework::MonitorInfo>& m) { return m ? monitor_json(*m) : Json(nullptr); }

// An operation on the window named by `label` (the caller's own when absent).
using OnLabel = std::function<void(WindowCall&, const std::string& label)>;
std::function<void(WindowCall&)> on_label(OnLabel run) {
    return [run = std::move(run)](WindowCall& c) {
        auto label = target_label(c.args, c.call);
        // Returning here keeps it to one answer per call: run() is reached only with a usable
        // label and then answers itself.
        if (!label) return c.reject(label.error());
        run(c, *label);
    };
}

// A window action that answers nothing, or its failure.
std::function<void(WindowCall&)> action(Result<void> (WindowHost::*act)(const std::string&)) {
    // The member pointer is applied to the host of the call at hand, so the static table holds no
    // host of its own.
    return on_label([act](WindowCall& c, const std::string& label) { answer(c.call, (c.host.*act)(label)); });
}

// A query answered from the window's facts.
using FromFacts = std::function<Json(const Json& facts)>;
// Facts are fetched anew for each call, and a failure is rejected before read() runs, so a reader
// only has to provide for a missing key.
std::function<void(WindowCall&)> fact(FromFacts read) {
    return on_label([read = std::move(read)](WindowCall& c, const std::string& label) {
        auto facts = c.host.window_facts(label);
        if (!facts) return c.reject(facts.error());
        c.resolve(read(*facts));
    });
}

// The key is captured as a bare pointer and kept by the static table, so it must live as long as
// the program; the string literals passed there do.
std::function<void(WindowCall&)> flag(const char* key, bool fallback) {
    return fact([key, fallback](const Json& f) { return Json(f.value(key, fallback)); });
}

// These two stand in when a window's facts carry no position or size. kOrigin is also the constant
// position of a web view.
const Json kOrigin = Json{{"x", 0}, {"y", 0}};
const Json kNoSize = Json{{"width", 0}, {"height", 0}};

// One body for both setters: `position` picks the two arguments to read and the host call that
// receives them. The host gets logical pixels, since logical_pair has already converted the
// values.
void set_geometry(WindowCall& c, const std::string& label, bool position) {
    auto pair = logical_pair(c.host, label, c.args, position ? "x" : "width", position ? "y" : "height");
    if (!pair) return c.reject(pair.error());
    if (position) return answer(c.call, c.host.set_position(label, {pair->first, pair->second}));
    answer(c.call, c.host.set_size(label, {pair->first, pair->second}));
}

// Built on first use and shared by later calls. The keys are string views onto literals, so they
// stay valid; a key made from a temporary string would dangle.
const OperationTable<WindowCall>& window_operations() {
    static const OperationTable<WindowCall> table = {
        {"get_all_windows", [](WindowCall& c) { c.resolve(c.host.window_labels()); }},
        {"available_monitors",
         [](WindowCall& c) {
             // Starting from an explicit array makes an empty monitor list answer [] and not null.
             Json out = Json::array();
             for (const auto& m : c.host.monitors()) out.push_back(monitor_json(m));
             c.resolve(out);
         }},
        {"primary_monitor", [](WindowCall& c) { c.resolve(nullable(c.host.primary_monitor())); }},
        {"monitor_from_point",
         [](WindowCall& c) {
             auto x = c.args.integer("x");
             if (!x) return c.reject(x.error());
             auto y = c.args.integer("y");
             if (!y) return c.reject(y.error());
             c.resolve(nullable(monitor_at(c.host.monitors(), static_cast<int>(*x), static_cast<int>(*y))));
         }},
        {"cursor_position",
         [](WindowCall& c) {
             // An unknown cursor position is answered as null, not as an error.
             auto p = c.host.cursor_position();
             c.resolve(p ? Json{{"x", p->x}, {"y", p->y}} : Json(nullptr));
         }},
        {"theme", [](WindowCall& c) { c.resolve(theme()); }},
        // Mobile systems only.
        {"activity_name", [](WindowCall& c) { c.resolve(nullptr); }},
        {"scene_identifier", [](WindowCall& c) { c.resolve(nullptr); }},
        {"current_monitor", on_label([](WindowCall& c, const std::string& label) {
             // Keeps a missing window, which is an error, apart from a window without a current
             // monitor, which answers null.
             if (!c.host.has_window(label)) return c.reject("window not found: " + label);
             c.resolve(nullable(c.host.current_monitor(label)));
         })},
        {"close", action(&WindowHost::close_window)},
        {"destroy", action(&WindowHost::destroy_window)},
        {"set_focus", action(&WindowHost::focus_window)},
        {"show", action(&WindowHost::show_window)},
        {"set_position", on_label([](WindowCall& c, const std::string& label) { set_geometry(c, label, true); })},
        {"set_size", on_label([](WindowCall& c, const std::string& label) { set_geometry(c, label, false); })},
        {"inner_position", fact([](const Json& f) { return f.value("innerPosition", kOrigin); })},
        {"inner_size", fact([](const Json& f) { return f.value("innerSize", kNoSize); })},
        // Outer geometry includes the window manager's frame; without one it is the inner one.
        {"outer_position",
         fact([](const Json& f) { return f.value("outerPosition", f.value("innerPosition", kOrigin)); })},
        {"outer_size", fact([](const Json& f) { return f.value("outerSize", f.value("innerSize", kNoSize)); })},
        {"scale_factor", fact([](const Json& f) { return Json(f.value("scaleFactor", 1.0)); })},
        {"title", fact([](const Json& f) { return Json(f.value("title", std::string())); })},
        {"is_always_on_top", flag("alwaysOnTop", false)},
        {"is_closable", flag("closable", true)},
        {"is_decorated", flag("decorated", true)},
        {"is_enabled", flag("enabled", true)},
        {"is_focused", flag("focused", false)},
        {"is_fullscreen", flag("fullscreen", false)},
        {"is_maximizable", flag("maximizable", true)},
        {"is_maximized", flag("maximized", false)},
        {"is_minimizable", flag("minimizable", true)},
        {"is_minimized", flag("minimized", false)},
        {"is_resizable", flag("resizable", true)},
        {"is_visible", flag("visible", false)},
    };
    return table;
}

// Checks the arguments before asking the host for anything, so a refused argument leaves no window
// behind.
void create_webview(WindowCall& c) {
    const framework::ArgReader& args = c.args;
    framework::WebviewWindowOptions o;
    auto label = args.string("label");
    if (!label) return c.reject(label.error());
    if (!valid_label(*label)) return c.reject(args.error("label", "letters, digits, -, /, : and _ only"));
    auto url = args.string("url");
    if (!url) return c.reject(url.error());
    if (!local_page(*url)) return c.reject(args.error("url", "only the interface's own pages"));
    o.label = *label;
    o.url = *url;
    if (const Json* t = args.find("title"); t && t->is_string()) o.title = t->get<std::string>();
    // There are two layers here: the outer Result carries a failed read, and the optional inside
    // it is empty when the argument is absent. The loop below must run first, because the later ->
    // and ** rely on successful Results.
    auto x = args.optional_integer("x"), y = args.optional_integer("y");
    auto w = args.optional_integer("width"), h = args.optional_integer("height");
    for (const auto* r : {&x, &y, &w, &h})
        if (!*r) return c.reject(r->error());
    if (x->has_value() != y->has_value()) return c.reject(args.error("x", "x and y go together"));
    if (w->has_value() != h->has_value()) return c.reject(args.error("width", "width and height go together"));
    // Testing x alone is enough, since the check above has made sure that y is present too. The
    // same holds for w and h below.
    if (x->has_value()) o.position = framework::Point{static_cast<int>(**x), static_cast<int>(**y)};
    if (w->has_value()) {
        if (**w <= 0 || **h <= 0) return c.reject(args.error("width", "must be positive"));
        o.size = framework::Size{static_cast<int>(**w), static_cast<int>(**h)};
    }
    // For decorations, resizable, closable, minimizable, maximizable, alwaysOnTop and fullscreen
    // these defaults agree with what the is_... queries assume for a missing fact. Visibility
    // differs: a window is created visible by default, but is_visible answers false when the fact
    // is missing.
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
    auto created = c.host.create_webview_window(o);
    // The event goes to the window that made the call, not to the new one, and is emitted before
    // the call itself is answered.
    if (created) {
        c.host.emit(c.call.window_label, "webview:created", Json{{"label", o.label}});
    } else {
        c.host.emit(c.call.window_label, "webview:error", Json{{"label", o.label}, {"error", created.error()}});
    }
    answer(c.call, created);
}

// Each web view fills its window: it sits at the window's origin, at its inner size.
void webview_geometry(WindowCall& c, const std::string& label, bool position) {
    // Fetched even for the position, whose answer is constant, so that a window whose facts cannot
    // be had is rejected in both cases.
    auto facts = c.host.window_facts(label);
    if (!facts) return c.reject(facts.error());
    if (position) return c.resolve(kOrigin);
    c.resolve(facts->value("innerSize", kNoSize));
}

// "create" goes in without on_label: its label names the window to be made and is required, while
// on_label would fall back to the caller's own.
const OperationTable<WindowCall>& webview_operations() {
    static const OperationTable<WindowCall> table = {
        {"create", create_webview},
        {"get_all", [](WindowCall& c) { c.resolve(c.host.window_labels()); }},
        {"position", on_label([](WindowCall& c, const std::string& label) { webview_geometry(c, label, true); })},
        {"size", on_label([](WindowCall& c, const std::string& label) { webview_geometry(c, label, false); })},
        {"set_zoom", on_label([](WindowCall& c, const std::string& label) {
             const Json* v = c.args.find("value");
             // Integers and fractions both pass; an absent or null value does not, as there is no
             // default zoom.
             if (!v || !v->is_number()) return c.reject(c.args.error("value", "expected a number"));
             answer(c.call, c.host.set_zoom(label, v->get<double>()));
         })},
    };
    return table;
}

}  // namespace

void WindowBridge::handle(framework::BridgeCall call) {
    // call.windows must be set, as it is dereferenced untested. The reader gets the full command
    // name, such as "window.set_size", for its error texts.
    WindowCall c{call, *call.windows, framework::ArgReader("window." + call.operation, call.args)};
    run_operation(window_operations(), "window", call.operation, c, call.respond);
}

void WebviewBridge::handle(framework::BridgeCall call) {
    // The same path as the window bridge, with its own table and name prefix.
    WindowCall c{call, *call.windows, framework::ArgReader("webview." + call.operation, call.args)};
    run_operation(webview_operations(), "webview", call.operation, c, call.respond);
}

}  // namespace caisse::bridges
