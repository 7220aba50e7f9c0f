/*
 * Runs the desktop shell on GTK and WebKit: it opens windows that hold a web view, carries the
 * page's calls to native code and reports window events to listeners. A page message enters at
 * on_script_message, is judged and routed, and reaches a command handler or a bridge through
 * deliver; the answer comes back through a Responder that queues the reply on the main loop.
 * Application::Impl holds the shared state, chiefly the window records by label, and post_main is
 * how other threads reach it. AppBuilder gathers the parts, build creates the application, and run
 * opens the configured windows, then calls the setup hook.
 */
#include "framework/app.hpp"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>
#endif
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <variant>

#include "framework/call_stream.hpp"
#include "framework/csp.hpp"
#include "framework/descriptors.hpp"
#include "framework/gobject_ptr.hpp"
#include "framework/log.hpp"
#include "framework/page_scheme.hpp"

namespace caisse::framework {

namespace {

// The signal name connected in open_window ends in this same word; if the two differ, messages no
// longer reach on_script_message.
constexpr const char* kHandlerName = "caisse";

// A local static is built on first use, so it does not depend on the order in which other globals
// are initialised.
std::vector<std::string>& saved_argv() {
    static std::vector<std::string> argv;
    return argv;
}

// An empty variable counts as unset. With neither the variable nor HOME set, ".config" becomes
// /tmp/.config.
std::filesystem::path xdg_dir(const char* var, const char* fallback_under_home) {
    if (const char* v = std::getenv(var); v && *v) return v;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / fallback_under_home;
}

// A JSON string literal, with its quotes and escapes, is also a valid JavaScript one, so the
// result can be pasted straight into script text.
std::string js_string(const std::string& s) { return Json(s).dump(); }

}  // namespace

// Built on the first call; the language runs this initialisation once even if several threads
// arrive together.
Runtime& shared_runtime() {
    static Runtime runtime(2, 4);
    return runtime;
}

// Has to run before restart() for the new process to get the same arguments. The strings are
// copied, so later changes to argv do not matter.
void remember_command_line(int argc, char** argv) {
    auto& v = saved_argv();
    v.assign(argv, argv + argc);
}

std::filesystem::path app_config_dir(const std::string& identifier) {
    return xdg_dir("XDG_CONFIG_HOME", ".config") / identifier;
}

std::filesystem::path app_data_dir(const std::string& identifier) {
    return xdg_dir("XDG_DATA_HOME", ".local/share") / identifier;
}

// ---------------------------------------------------------------------------

struct WindowRecord {
    // GTK signal handlers receive the record's address as their data. Records therefore live
    // behind a unique_ptr, which can move into the map without moving the record itself.
    Application::Impl* impl = nullptr;
    std::string label;
    GtkWidget* window = nullptr;  // owned by GTK's toplevel list
    WebKitWebView* view = nullptr;
    GObjectPtr<WebKitUserContentManager> ucm;
    // What the state store is given on a save: the size and position last seen while neither
    // maximised nor fullscreen, plus the current flags.
    WindowState live;
    CallAssembler calls;  // parts of the page's large calls
    // True when the state store accepts this label; without it the window's state is neither
    // restored nor saved.
    bool remembered = false;
    WebviewWindowOptions options;
};

struct Application::Impl {
    Application* app = nullptr;
    std::vector<std::unique_ptr<Bridge>> bridges;
    // Points into `bridges`, which owns the objects. std::less<> allows a lookup by string_view
    // without building a string.
    std::map<std::string, Bridge*, std::less<>> bridge_by_name;
    std::vector<WindowListener> listeners;
    SetupHook setup;
    CommandHandler invoke;
    PermissionCheck permissions;
    GObjectPtr<WebKitWebContext> context;
    std::map<std::string, std::unique_ptr<WindowRecord>> windows;
    std::unique_ptr<WindowStateStore> window_state;
    // GLib's id of the save that is waiting, or 0 when none is; GLib does not give out 0 as an id.
    guint save_timer = 0;
    bool automation = false;
    // Set from inside the running loop, so on_destroy does not call gtk_main_quit when there is no
    // loop to leave.
    bool loop_started = false;

    WindowRecord* find(const std::string& label) const {
        auto it = windows.find(label);
        return it == windows.end() ? nullptr : it->second.get();
    }
    // Listeners run at once and in the order they were registered, so their effects are in place
    // when fire returns.
    void fire(const std::string& label, WindowEvent e) {
        for (auto& l : listeners) l(*app, label, e);
    }
    Result<WindowRecord*> open_window(const WebviewWindowOptions& options, bool maximized);
    void schedule_state_save();
};

namespace {

// ---- main-thread hand-off --------------------------------------------------

gboolean run_posted(gpointer data) {
    auto* f = static_cast<std::function<void()>*>(data);
    (*f)();
    // One run is enough: removing the source makes GLib call delete_posted. The function is freed
    // there and not here, so it is also freed if its source is destroyed without having run.
    return G_SOURCE_REMOVE;
}

void delete_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// ---- the command bridge ------------------------------------------------------

void unref_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
}

// The answer travels as JSON text, parsed by the bridge script: WebKit
// carries reply objects through unordered maps, and several answers have a
// fixed key order. The value is made in the message's own context, the one
// the engine serialises replies from; a context of our own crashes the
// engine's allocator after some tens of thousands of replies.
void reply_json(WebKitScriptMessageReply* reply, JSCContext* context, const Json& envelope) {
    // By default dump() throws on invalid UTF-8. With `replace` such bytes become U+FFFD, and the
    // page still gets an answer.
    const std::string text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

// Both callbacks share one Pending, which holds a reference to the reply and to its context until
// the last copy of the Responder and the last queued answer are gone. Answers are queued, not sent
// directly, so any thread may give them.
Responder make_responder(WebKitScriptMessageReply* reply, JSCContext* context) {
    struct Pending {
        Pending(WebKitScriptMessageReply* r, JSCContext* c)
            : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
        // A copy would drop the same two references twice.
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;
        // The last holder may be a worker: WebKit's objects are let go on the
        // main thread only.
        ~Pending() {
            if (g_main_context_is_owner(g_main_context_default())) {
                unref_reply(reply, context);
            } else {
                // The raw pointers are passed by value because this Pending will be gone when the
                // queued function runs.
                Application::post_main([r = reply, c = context] { unref_reply(r, c); });
            }
        }
        WebKitScriptMessageReply* reply;
        JSCContext* context;
    };
    auto pending = std::make_shared<Pending>(reply, context);
    return Responder(
        [pending](Json value) {
            Application::post_main([pending, value = std::move(value)] {
                // `ok` tells the receiver whether to read `value` or `error`.
                reply_json(pending->reply, pending->context, Json{{"ok", true}, {"value", value}});
            });
        },
        [pending](std::string error) {
            Application::post_main([pending, error = std::move(error)] {
                reply_json(pending->reply, pending->context, Json{{"ok", false}, {"error", error}});
            });
        });
}

struct BytesUnref {
    void operator()(GBytes* b) const { g_bytes_unref(b); }
};
// A string property's UTF-8 text, converted once.
class Text {
public:
    // A missing property and one that is not a string both leave the object false. An empty string
    // is still present, so it is true with an empty view.
    Text(JSCValue* object, const char* name) {
        JSCValue* v = jsc_value_object_get_property(object, name);
        if (!v) return;
        if (jsc_value_is_string(v)) bytes_.reset(jsc_value_to_string_as_bytes(v));
        g_object_unref(v);
    }
    explicit operator bool() const { return bytes_ != nullptr; }
    // The view points into `bytes_` and must not be used after this Text is gone.
    std::string_view view() const {
        if (!bytes_) return {};
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes_.get(), &size));
        return {data, size};
    }

private:
    std::unique_ptr<GBytes, BytesUnref> bytes_;
};

// -1 stands for a missing property or one that is not a number, so a page that sends -1 itself
// looks the same.
double number_property(JSCValue* object, const char* name) {
    JSCValue* v = jsc_value_object_get_property(object, name);
    const double n = v && jsc_value_is_number(v) ? jsc_value_to_double(v) : -1;
    if (v) g_object_unref(v);
    return n;
}

// Only the boolean true counts; 1 and "true" both give false.
bool true_property(JSCValue* object, const char* name) {
    JSCValue* v = jsc_value_object_get_property(object, name);
    const bool yes = v && jsc_value_is_boolean(v) && jsc_value_to_boolean(v);
    if (v) g_object_unref(v);
    return yes;
}

void deliver(Application::Impl* impl, const std::string& label, Route route, const Responder& respond) {
    if (auto* refusal = std::get_if<Refusal>(&route)) {
        respond.reject(std::move(refusal->error));
    } else if (auto* native = std::get_if<NativeRoute>(&route)) {
        // Copied before the command is moved into the call, because the error text below still
        // needs it.
        const std::string name = native->command;
        CommandCall call{std::move(native->command), std::move(native->args), label, respond};
        // A false return, as Dispatcher::invoke_handler gives for an unknown name, comes without
        // an answer, so the rejection here is the call's only one.
        if (!impl->invoke || !impl->invoke(call)) respond.reject("command " + name + " not found");
    } else if (auto* bridge = std::get_if<BridgeRoute>(&route)) {
        BridgeCall call{std::move(bridge->operation),
                        std::move(bridge->args),
                        label,
                        std::move(bridge->scopes),
                        respond,
                        impl->app};
        // The lookup is not checked: it relies on routing having asked has_bridge about the same
        // name. The map is filled in the constructor and not changed afterwards.
        impl->bridge_by_name.find(bridge->bridge)->second->handle(std::move(call));
    }
}

// Serves a call parsed off the main thread (from any thread).
void serve_parsed(Application::Impl* impl, std::string label, bool local, Result<ParsedCall> parsed,
                  Responder respond) {
    // Routing reads Impl's permissions and bridges, so it is put off to the main thread. `local`
    // was taken when the message arrived; a page loaded in the meantime does not change it.
    Application::post_main([impl, label = std::move(label), local, parsed = std::move(parsed), respond]() mutable {
        if (!parsed) return respond.reject(parsed.error());
        auto has_bridge = [impl](std::string_view name) { return impl->bridge_by_name.count(name) > 0; };
        deliver(impl, label, route_call(std::move(*parsed), label, local, impl->permissions, has_bridge), respond);
    });
}

// A large call (a print job's bytes) is parsed on the blocking pool, so the
// windows and the inline commands sent meanwhile do not wait for it.
void route_off_main(Application::Impl* impl, const std::string& label, bool local, std::string text,
                    Responder respond) {
    asio::post(shared_runtime().blocking_pool(), [impl, label, local, text = std::move(text), respond]() mutable {
        auto parsed = parse_call(text);
        // Swapping with a temporary gives the memory back now, before the parsed call is queued;
        // clear() would keep the allocation.
        std::string().swap(text);
        serve_parsed(impl, label, local, std::move(parsed), respond);
    });
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
    // A message takes one of three ways: a small whole call is routed here, a large whole call is
    // parsed on the blocking pool, and a call in parts goes to the window's CallAssembler. Each
    // way returns TRUE, which tells WebKit that the reply is taken care of even when it comes
    // later.
    auto* record = static_cast<WindowRecord*>(data);
    Application::Impl* impl = record->impl;
    const Responder respond = make_responder(reply, jsc_value_get_context(message));
    if (!jsc_value_is_object(message)) {
        // The refusal text is the one judge_sender gives an empty message. Its result is
        // dereferenced directly, so this line requires that it refuses one.
        respond.reject(judge_sender({}, bridge_run_key())->error);
        return TRUE;
    }
    const Text key(message, "key"), call(message, "call"), part(message, "part");
    BridgeMessage msg;
    msg.local_page = is_local_page(webkit_web_view_get_uri(record->view));
    // A missing key stays unset instead of becoming an empty string, so the two can be told apart.
    if (key) msg.key.emplace(key.view());
    // This is a view into the Text objects above, which end with this function. That is why the
    // text is copied into a std::string wherever it leaves for another thread. When both
    // properties are there, `part` wins.
    msg.call = part ? part.view() : call.view();

    if (!part && msg.call.size() <= kParseOffMainAbove) {
        auto has_bridge = [impl](std::string_view name) { return impl->bridge_by_name.count(name) > 0; };
        deliver(impl, record->label, route_message(msg, bridge_run_key(), record->label, impl->permissions, has_bridge),
                respond);
        return TRUE;
    }
    // The sender is judged before any text is copied or a thread started, so a refused message
    // costs no more than this check.
    if (auto refusal = judge_sender(msg, bridge_run_key())) {
        respond.reject(std::move(refusal->error));
        return TRUE;
    }
    if (!part) {
        route_off_main(impl, record->label, msg.local_page, std::string(msg.call), respond);
        return TRUE;
    }
    // The detached thread keeps the stream alive through the shared_ptr it captured. A thread that
    // cannot be created is reported as false, not thrown through the assembler.
    auto start = [](std::shared_ptr<CallStream> stream) {
        try {
            std::thread([stream] { stream->parse(); }).detach();
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    };
    // Goes through serve_parsed, so it may be called from the parsing thread.
    auto done = [impl, label = record->label, local = msg.local_page, respond](Result<ParsedCall> parsed) {
        serve_parsed(impl, label, local, std::move(parsed), respond);
    };
    // An intermediate part is acknowledged with null and a refused one is rejected at once. For
    // the part that completes the call nothing is answered here, since `done` holds its responder.
    switch (record->calls.add(number_property(message, "id"), std::string(msg.call), true_property(message, "last"),
                              start, std::move(done))) {
        case CallAssembler::Outcome::more:
            respond.resolve(nullptr);
            break;
        case CallAssembler::Outcome::refused:
            respond.reject("bridge call refused");
            break;
        case CallAssembler::Outcome::complete:
            break;  // answered once parsed and served
    }
    return TRUE;
}

// ---- window signals ------------------------------------------------------------

void track_geometry(WindowRecord* r) {
    GtkWindow* w = GTK_WINDOW(r->window);
    // While a flag is set the numbers stay as they were, so `live` keeps the rectangle to go back
    // to. A 1200 by 800 window that is maximised is still saved as 1200 by 800, with maximized
    // true.
    if (!r->live.maximized && !r->live.fullscreen) {
        gtk_window_get_size(w, &r->live.width, &r->live.height);
        gtk_window_get_position(w, &r->live.x, &r->live.y);
        r->live.has_position = true;
    }
    r->live.visible = gtk_widget_get_visible(r->window);
    r->live.decorated = gtk_window_get_decorated(w);
}

gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
    auto* r = static_cast<WindowRecord*>(data);
    // The old values are kept because track_geometry overwrites them and this signal also comes
    // without a change. Dragging a window raises `moved` alone; while maximised or fullscreen the
    // tracked numbers stand still and neither event is raised.
    const int old_w = r->live.width, old_h = r->live.height, old_x = r->live.x, old_y = r->live.y;
    track_geometry(r);
    if (r->live.width != old_w || r->live.height != old_h) r->impl->fire(r->label, WindowEvent::resized);
    if (r->live.x != old_x || r->live.y != old_y) r->impl->fire(r->label, WindowEvent::moved);
    if (r->remembered) r->impl->schedule_state_save();
    // FALSE lets GTK's own handling of the new size go on.
    return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer data) {
    auto* r = static_cast<WindowRecord*>(data);
    // track_geometry reads these two flags to decide whether size and position may be updated.
    r->live.maximized = (e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    r->live.fullscreen = (e->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    if (r->remembered) r->impl->schedule_state_save();
    return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* r = static_cast<WindowRecord*>(data);
    r->impl->fire(r->label, WindowEvent::close_requested);
    return FALSE;  // the close goes ahead
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    auto* r = static_cast<WindowRecord*>(data);
    r->impl->fire(r->label, WindowEvent::focused);
    return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
    auto* r = static_cast<WindowRecord*>(data);
    r->impl->fire(r->label, WindowEvent::unfocused);
    return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* r = static_cast<WindowRecord*>(data);
    Application::Impl* impl = r->impl;
    const std::string label = r->label;
    // Written at once and not through the timer, which saves only windows still in the map and
    // would miss this one.
    if (r->remembered && impl->window_state) {
        impl->window_state->put(label, r->live);
        impl->window_state->save();
    }
    // Forget the window first: listeners see the remaining ones only.
    std::unique_ptr<WindowRecord> owned = std::move(impl->windows[label]);
    // `owned` keeps the record alive until this function ends, although find() no longer sees it.
    impl->windows.erase(label);
    impl->fire(label, WindowEvent::destroyed);
    // Tested after the listeners have run: one that opens a new window on `destroyed` keeps the
    // application going.
    if (impl->windows.empty() && impl->loop_started) gtk_main_quit();
}

// The window manager's buttons and menu entries follow the window's options.
void on_realize(GtkWidget* widget, gpointer data) {
    auto* r = static_cast<WindowRecord*>(data);
    // The GdkWindow does not exist before the widget is realised, so these hints cannot be set in
    // open_window.
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (!gdk) return;
    // Without GDK_FUNC_ALL the bits list what is allowed. Moving is allowed for every window, the
    // others by option.
    int functions = GDK_FUNC_MOVE;
    if (r->options.resizable) functions |= GDK_FUNC_RESIZE;
    if (r->options.minimizable) functions |= GDK_FUNC_MINIMIZE;
    if (r->options.maximizable) functions |= GDK_FUNC_MAXIMIZE;
    if (r->options.closable) functions |= GDK_FUNC_CLOSE;
    gdk_window_set_functions(gdk, static_cast<GdkWMFunction>(functions));
}

// Told when a new page starts loading: before any of its scripts can run, so
// nothing the new page registers is mistaken for the old page's.
void on_load_changed(WebKitWebView*, WebKitLoadEvent load, gpointer data) {
    auto* r = static_cast<WindowRecord*>(data);
    if (load != WEBKIT_LOAD_STARTED) return;
    // Parts of unfinished calls belong to the old page. They are dropped before listeners hear of
    // the new one, so its parts cannot be joined to them.
    r->calls.clear();
    r->impl->fire(r->label, WindowEvent::page_replaced);
}

// No navigation takes a window away from the host's own pages. A frame may
// still load what the page's policy allows, but the engine does not say which
// frame a navigation is for until its answer arrives: addresses that no frame
// may show are refused at once, the rest once they turn out to be the page.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    // Returning FALSE leaves the decision to WebKit's default. A case that breaks out of the
    // switch is refused at the end.
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            if (may_start_navigation(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action))))
                return FALSE;
            break;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            break;  // windows are opened through the bridge only
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            // A frame's document is not the main frame's main resource, so it passes here whatever
            // its address; the page itself passes only with a local one.
            if (!webkit_response_policy_decision_is_main_frame_main_resource(response) ||
                is_local_page(webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response))))
                return FALSE;
            break;
        }
        default:
            return FALSE;
    }
    // TRUE tells WebKit that the decision has been made, so it must be settled first.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// A drag from anywhere but the page itself (a file or a link from another
// application, or from another window of ours) never reaches the engine,
// which would open it in place of the page. The drop raises the window's
// drag-drop event and nothing else.
bool from_own_page(GtkWidget* view, GdkDragContext* context) { return gtk_drag_get_source_widget(context) == view; }

gboolean on_drag_motion(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
    // FALSE lets the page's own drags through to WebKit. For any other drag, giving a status and
    // returning TRUE makes the view a valid target, which GTK requires before it delivers the
    // drop.
    if (from_own_page(view, context)) return FALSE;
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

gboolean on_drag_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer data) {
    if (from_own_page(view, context)) return FALSE;
    // Ended as unsuccessful and with nothing to delete at the source, since the dragged data is
    // not read.
    gtk_drag_finish(context, FALSE, FALSE, time);
    auto* r = static_cast<WindowRecord*>(data);
    r->impl->fire(r->label, WindowEvent::drag_drop);
    return TRUE;
}

void on_drag_leave(GtkWidget* view, GdkDragContext* context, guint, gpointer) {
    // This signal has no return value to claim it with, so its emission is stopped by name. WebKit
    // saw no motion for such a drag and sees no leave either.
    if (!from_own_page(view, context)) g_signal_stop_emission_by_name(view, "drag-leave");
}

// The page (or an automation session) asked to close its view: the window goes.
void on_view_close(WebKitWebView*, gpointer data) {
    auto* r = static_cast<WindowRecord*>(data);
    // Destroying the window runs on_destroy, which frees the record, so `r` must not be used after
    // this line. This way raises no close_requested event.
    gtk_widget_destroy(r->window);
}

// The application icon of every window: the interface's own icon from the
// embedded files, at the usual 32 by 32 pixels, with an alpha channel.
void set_default_window_icon(const AssetSource& assets) {
    // A missing or unreadable icon does not stop the start; the windows then go without it.
    auto svg = assets.lookup("/favicon.svg");
    if (!svg) return;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type("image/svg+xml", nullptr);
    if (!loader) return;
    // Set before the first write, because the loader settles the image size while it reads.
    gdk_pixbuf_loader_set_size(loader, 32, 32);
    const bool ok =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(svg->data()), svg->size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr);
    // The loader owns this pixbuf, so it is not released here. gdk_pixbuf_add_alpha below returns
    // a new one, which is.
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf) {
        GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
        gtk_window_set_default_icon(rgba);
        g_object_unref(rgba);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
        log_line("framework", "the window icon could not be loaded");
    }
    g_object_unref(loader);
}

// Hands the session the view of the existing main window instead of a new one, so tests drive the
// window the user would see. Null when that window is not open.
[[maybe_unused]] WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
    auto* impl = static_cast<Application::Impl*>(data);
    WindowRecord* main = impl->find("main");
    return main ? main->view : nullptr;
}

[[maybe_unused]] void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* impl = static_cast<Application::Impl*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, impl->app->config().product_name.c_str());
    webkit_application_info_set_version(info, impl->app->config().version.major, impl->app->config().version.minor,
                                        impl->app->config().version.patch);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), impl);
}

}  // namespace

// ---------------------------------------------------------------------------

void Application::Impl::schedule_state_save() {
    // A waiting timer is left to run, not restarted. Changes at 0, 300 and 700 ms give one save at
    // about 800 ms with the latest values, and a long drag is saved at intervals, not once per
    // event.
    if (save_timer) return;
    save_timer = g_timeout_add(
        800,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<Impl*>(data);
            // The source is destroyed when this callback returns, so its id must not be left for a
            // later g_source_remove.
            self->save_timer = 0;
            for (auto& [label, r] : self->windows) {
                if (r->remembered && self->window_state) self->window_state->put(label, r->live);
            }
            if (self->window_state) self->window_state->save();
            return G_SOURCE_REMOVE;
        },
        this);
}

// Scripts and message handler are in place before the page loads, and saved state is applied
// before the window is shown. `maximized` and the options are starting values that a saved state
// may override.
Result<WindowRecord*> Application::Impl::open_window(const WebviewWindowOptions& o, bool maximized) {
    // Checked before anything is created, so there is nothing to undo on failure.
    if (windows.count(o.label)) return err("a window labelled " + o.label + " already exists");
    auto record = std::make_unique<WindowRecord>();
    record->impl = this;
    record->label = o.label;
    record->options = o;

    record->ucm = GObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
    // The handler is registered for kBridgeWorld alone. Page scripts run in another script world
    // and cannot post to it directly.
    webkit_user_content_manager_register_script_message_handler_with_reply(record->ucm.get(), kHandlerName,
                                                                           kBridgeWorld);
    g_signal_connect(record->ucm.get(), "script-message-with-reply-received::caisse", G_CALLBACK(on_script_message),
                     record.get());
    // Limits both scripts to the host's own page addresses; together with the top-frame setting,
    // neither frames nor foreign pages receive them. The list must end with a null pointer.
    static const char* const allow[] = {"caisse://localhost/*", nullptr};
    WebKitUserScript* world_script = webkit_user_script_new_for_world(
        bridge_world_script(bridge_run_key()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow, nullptr);
    webkit_user_content_manager_add_script(record->ucm.get(), world_script);
    webkit_user_script_unref(world_script);
    std::string scripts = bridge_script();
    // The bridges' scripts follow the common one in a single text, so they can use what it has
    // defined. They run in registration order.
    for (const auto& b : bridges) scripts += b->page_script();
    WebKitUserScript* script = webkit_user_script_new(scripts.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(record->ucm.get(), script);
    webkit_user_script_unref(script);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // In a test build every view is visible to the automation session, so
    // tests can switch to windows the page opened.
    const bool controlled = automation;
    record->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                                "user-content-manager", record->ucm.get(), "settings", settings,
                                                "is-controlled-by-automation", controlled ? TRUE : FALSE, nullptr));
    g_object_unref(settings);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    record->window = window;
    GtkWindow* w = GTK_WINDOW(window);
    gtk_window_set_title(w, o.title.c_str());
    gtk_window_set_resizable(w, o.resizable);
    gtk_window_set_deletable(w, o.closable);
    gtk_window_set_decorated(w, o.decorations);
    gtk_window_set_keep_above(w, o.always_on_top);
    gtk_window_set_skip_taskbar_hint(w, o.skip_taskbar);
    // A window that may not take the focus never takes it on showing either.
    gtk_window_set_accept_focus(w, o.focusable);
    gtk_window_set_focus_on_map(w, o.focus && o.focusable);
    const Size size = o.size.value_or(Size{800, 600});
    gtk_window_set_default_size(w, size.width, size.height);
    // Filled in by hand because no configure event has come yet; a save made before the first one
    // would otherwise store WindowState's initial numbers.
    record->live.width = size.width;
    record->live.height = size.height;
    if (o.position) gtk_window_move(w, o.position->x, o.position->y);
    record->live.decorated = o.decorations;

    record->remembered = window_state && window_state->accepts(o.label);
    bool max = maximized, full = o.fullscreen, visible = o.visible;
    if (record->remembered) {
        if (auto s = window_state->get(o.label)) {
            // Each flag decides about its own part of the saved state. With kStateSize alone, a
            // saved 1000 by 700 replaces the size option, while position and visibility stay as
            // the options ask.
            const unsigned f = window_state->flags();
            if (f & kStateSize) {
                gtk_window_set_default_size(w, s->width, s->height);
                record->live.width = s->width;
                record->live.height = s->height;
            }
            // has_position is set once a position has been read from GTK; until then x and y carry
            // no meaning.
            if ((f & kStatePosition) && s->has_position) gtk_window_move(w, s->x, s->y);
            if (f & kStateMaximized) max = s->maximized;
            if (f & kStateFullscreen) full = s->fullscreen;
            if (f & kStateDecorations) gtk_window_set_decorated(w, s->decorated);
            if (f & kStateVisible) visible = s->visible;
        }
    }
    // GTK remembers both requests for a window that is not shown yet, so they are made before
    // gtk_widget_show.
    if (max) gtk_window_maximize(w);
    if (full) gtk_window_fullscreen(w);

    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(record->view));
    // Connected before the window is shown, so its first realize and configure events are not
    // missed.
    g_signal_connect(window, "realize", G_CALLBACK(on_realize), record.get());
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), record.get());
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), record.get());
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), record.get());
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), record.get());
    g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), record.get());
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), record.get());
    g_signal_connect(record->view, "close", G_CALLBACK(on_view_close), record.get());
    g_signal_connect(record->view, "load-changed", G_CALLBACK(on_load_changed), record.get());
    g_signal_connect(record->view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(record->view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
    g_signal_connect(record->view, "drag-leave", G_CALLBACK(on_drag_leave), nullptr);
    g_signal_connect(record->view, "drag-drop", G_CALLBACK(on_drag_drop), record.get());

    // An address with a scheme is used as it stands. Anything else becomes a path under the page
    // origin with a single slash between them, so "index.html" and "/index.html" give the same
    // address.
    const std::string url =
        o.url.find("://") != std::string::npos
            ? o.url
            : std::string(kPageOrigin) + "/" + (o.url.empty() || o.url[0] != '/' ? o.url : o.url.substr(1));
    webkit_web_view_load_uri(record->view, url.c_str());
    gtk_widget_show(GTK_WIDGET(record->view));
    if (visible) gtk_widget_show(window);

    // The signal handlers got the record directly, so the map can be filled last. The raw pointer
    // is taken first because the move empties `record`.
    WindowRecord* raw = record.get();
    windows[o.label] = std::move(record);
    return raw;
}

// ---------------------------------------------------------------------------

AppBuilder& AppBuilder::bridge(std::unique_ptr<Bridge> b) {
    // Bridges and listeners add up over repeated calls; for the other builder methods the last
    // call wins. Each returns the builder, so calls can be chained.
    bridges_.push_back(std::move(b));
    return *this;
}
AppBuilder& AppBuilder::on_window_event(WindowListener l) {
    listeners_.push_back(std::move(l));
    return *this;
}
AppBuilder& AppBuilder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}
AppBuilder& AppBuilder::invoke_handler(CommandHandler handler) {
    invoke_ = std::move(handler);
    return *this;
}
AppBuilder& AppBuilder::permissions(PermissionCheck check) {
    permissions_ = std::move(check);
    return *this;
}
AppBuilder& AppBuilder::window_state(WindowStateSettings settings) {
    window_state_ = std::move(settings);
    return *this;
}

Result<std::unique_ptr<Application>> AppBuilder::build(AppContext context) {
    // The constructor dereferences the assets and uses GTK for the icon, so both are checked
    // before it runs. The builder's parts are then moved out, which makes build() a one-time call.
    if (!context.assets) return err("no embedded interface files");
    if (!gtk_init_check(nullptr, nullptr)) return err("cannot open the display");
    return std::unique_ptr<Application>(new Application(std::move(*this), std::move(context)));
}

Application::Application(AppBuilder&& b, AppContext context)
    : context_(std::move(context)), state_(std::move(b.state_)), impl_(std::make_unique<Impl>()) {
    impl_->app = this;
    impl_->bridges = std::move(b.bridges_);
    // emplace keeps the first bridge registered under a name. A second one of the same name would
    // still add its page script but receive no calls.
    for (auto& br : impl_->bridges) impl_->bridge_by_name.emplace(std::string(br->name()), br.get());
    impl_->listeners = std::move(b.listeners_);
    impl_->setup = std::move(b.setup_);
    impl_->invoke = std::move(b.invoke_);
    impl_->permissions = std::move(b.permissions_);
    // Set before any window is opened, so the first page is already covered.
    set_content_security_policy(context_.config.content_security_policy);
    set_default_window_icon(*context_.assets);

    if (b.window_state_) {
        // Without a filter, one that accepts every label takes its place.
        auto filter = b.window_state_->filter ? b.window_state_->filter : [](const std::string&) { return true; };
        impl_->window_state = std::make_unique<WindowStateStore>(
            app_config_dir(context_.config.identifier) / b.window_state_->file_name, filter, b.window_state_->flags);
    }

    const auto data_dir = app_data_dir(context_.config.identifier) / "webview";
    const auto cache_dir = xdg_dir("XDG_CACHE_HOME", ".cache") / context_.config.identifier / "webview";
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    impl_->context = GObjectPtr<WebKitWebContext>(webkit_web_context_new_with_website_data_manager(manager));
    g_object_unref(manager);
    WebKitWebContext* ctx = impl_->context.get();
    register_page_scheme(ctx, *context_.assets);

#if defined(CAISSE_AUTOMATION)
    // Test builds only: WebKitWebDriver sets this variable when it starts us.
    if (std::getenv("WEBKIT_INSPECTOR_SERVER")) {
        // open_window reads this flag to make new views visible to the session.
        impl_->automation = true;
        webkit_web_context_set_automation_allowed(ctx, TRUE);
        g_signal_connect(ctx, "automation-started", G_CALLBACK(on_automation_started), impl_.get());
    }
#endif
}

Application::~Application() {
    // The timer's callback holds a bare pointer to Impl, which is about to be freed.
    if (impl_ && impl_->save_timer) g_source_remove(impl_->save_timer);
}

void Application::run() {
    // Windows are opened from a callback so that this happens inside the running loop, where
    // gtk_main_quit is allowed. Functions already posted through post_main have a higher priority
    // and run first.
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<Application*>(data);
            self->impl_->loop_started = true;
            for (const auto& wc : self->context_.config.windows) {
                if (!wc.create_at_start) continue;
                WebviewWindowOptions o;
                o.label = wc.label;
                o.url = wc.page;
                o.title = wc.title;
                o.size = Size{wc.width, wc.height};
                o.decorations = wc.decorations;
                o.fullscreen = wc.fullscreen;
                o.focus = wc.focus;
                o.visible = wc.visible;
                o.resizable = wc.resizable;
                if (auto r = self->impl_->open_window(o, wc.maximized); !r) {
                    log_line("framework", "fatal: cannot open window " + wc.label + ": " + r.error());
                    std::exit(1);
                }
            }
            // The hook comes after the configured windows, so it can look them up by label.
            if (self->impl_->setup) {
                if (auto r = self->impl_->setup(*self); !r) {
                    log_line("framework", "fatal: setup hook failed: " + r.error());
                    std::exit(1);
                }
            }
            // With no window open there is no on_destroy to end the loop later, so it is ended
            // here.
            if (self->impl_->windows.empty()) gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
    gtk_main();
}

void Application::post_main(std::function<void()> f) {
    // Always queued, also from the main thread: run at once, it would overtake
    // what other threads queued before it (replies, host events).
    GSource* source = g_idle_source_new();
    // Idle sources start at a lower priority, behind redrawing. Giving all posted functions this
    // same priority keeps answers prompt and in the order they were queued.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    // The source owns the heap copy and frees it through delete_posted. Attaching to the null
    // context means the main one, whichever thread calls, and the context then keeps its own
    // reference.
    g_source_set_callback(source, run_posted, new std::function<void()>(std::move(f)), delete_posted);
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

void Application::emit_to(const std::string& label, const std::string& event, const Json& payload) {
    // The arguments are copied because the caller's may be gone when this runs. `this` is not kept
    // alive by the capture and must still exist then.
    post_main([this, label, event, payload] { emit(label, event, payload); });
}

EmitToWindow Application::event_emitter() {
    // The returned function holds a bare `this`, so it must not be called once the Application is
    // gone.
    return [this](const std::string& label, const std::string& event, const Json& payload) {
        emit_to(label, event, payload);
    };
}

// Must run on the main thread, since it walks the windows and calls WebKit; emit_to is the way in
// from elsewhere. An empty label means every window. The script first tests that the receiver
// exists, so a page that has not set it up yet misses the event without a script error.
void Application::emit(const std::string& label, const std::string& event, const Json& payload) {
    const std::string script = "window.__CAISSE_SHELL__&&window.__CAISSE_SHELL__.__deliver(" + js_string(event) + "," +
                               payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
    for (auto& [l, r] : impl_->windows) {
        if (!label.empty() && l != label) continue;
        // A window showing anything but a local page is passed over, so event payloads do not
        // reach foreign content.
        if (!is_local_page(webkit_web_view_get_uri(r->view))) continue;
        webkit_web_view_evaluate_javascript(r->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
}

void Application::restart(const std::filesystem::path& executable) {
    // execv wants writable strings. The pointers gathered below lead into this copy, which must
    // stay unchanged until the call.
    auto args = saved_argv();
    if (args.empty()) args.push_back("caisse");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Open descriptors survive an exec unless marked, and the new process would inherit this one's
    // sockets and files.
    mark_descriptors_close_on_exec();
    execv(executable.c_str(), argv.data());
    // execv returns only when it fails. std::_Exit then ends the process without running static
    // destructors or exit handlers.
    log_line("framework", std::string("fatal: restart failed: ") + std::strerror(errno));
    std::_Exit(1);
}

void Application::handle_framework_call(const std::string& bridge, BridgeCall call) {
    // Every operation belongs to a registered bridge; a name without one is
    // unknown (it passed the permission table only if a grant names it).
    call.respond.reject("unknown operation " + bridge + "." + call.operation);
}

// ---- WindowHost -------------------------------------------------------------------

std::vector<std::string> Application::window_labels() const {
    std::vector<std::string> out;
    for (const auto& [l, r] : impl_->windows) out.push_back(l);
    return out;
}

bool Application::has_window(const std::string& label) const { return impl_->find(label) != nullptr; }

Result<void> Application::create_webview_window(const WebviewWindowOptions& options) {
    auto r = impl_->open_window(options, false);
    if (!r) return err(r.error());
    return {};
}

namespace {
// Gives the window methods below one lookup and one error text. The pointer is valid until the
// window is destroyed.
Result<WindowRecord*> existing(const Application::Impl& impl, const std::string& label) {
    WindowRecord* r = impl.find(label);
    if (!r) return err("window not found: " + label);
    return r;
}
}  // namespace

Result<void> Application::close_window(const std::string& label) {
    auto r = existing(*impl_, label);
    if (!r) return err(r.error());
    // Works like the close button: the delete event raises close_requested before the window goes.
    // GTK sends it later from the loop, so the window still exists when this method returns.
    gtk_window_close(GTK_WINDOW((*r)->window));
    return {};
}

Result<void> Application::destroy_window(const std::string& label) {
    auto r = existing(*impl_, label);
    if (!r) return err(r.error());
    // Skips the delete event, so listeners get no close_requested. on_destroy has already freed
    // the record when this call returns.
    gtk_widget_destroy((*r)->window);
    return {};
}

Result<void> Application::show_window(const std::string& label) {
    auto r = existing(*impl_, label);
    if (!r) return err(r.error());
    gtk_widget_show((*r)->window);
    return {};
}

Result<void> Application::focus_window(const std::string& label) {
    auto r = existing(*impl_, label);
    if (!r) return err(r.error());
    // Presenting also shows a hidden window and restores a minimised one.
    gtk_window_present(GTK_WINDOW((*r)->window));
    return {};
}

Result<void> Application::set_position(const std::string& label, Point p) {
    auto r = existing(*impl_, label);
    if (!r) return err(r.error());
    // Takes GTK's logical units, whereas window_facts reports physical pixels: at scale 2, an x of
    // 100 set here corresponds to 200 there.
    gtk_window_move(GTK_WINDOW((*r)->window), p.x, p.y);
    return {};
}

Result<void> Application::set_size(const std::string& label, Size s) {
    auto r = existing(*impl_, label);
    if (!r) return err(r.error());
    if (s.width <= 0 || s.height <= 0) return err("invalid window size");
    GtkWindow* w = GTK_WINDOW((*r)->window);
    // A window the user may not resize keeps its default size: move that too.
    if (!gtk_window_get_resizable(w)) gtk_window_set_default_size(w, s.width, s.height);
    gtk_window_resize(w, s.width, s.height);
    return {};
}

Result<void> Application::set_zoom(const std::string& label, double zoom) {
    auto r = existing(*impl_, label);
    if (!r) return err(r.error());
    // Written as a negated range because NaN fails every comparison and is thus refused too. Both
    // limits are excluded: 0.1 and 10 are errors.
    if (!(zoom > 0.1 && zoom < 10)) return err("invalid zoom level");
    webkit_web_view_set_zoom_level((*r)->view, zoom);
    return {};
}

Result<Json> Application::window_facts(const std::string& label) const {
    auto r = existing(*impl_, label);
    if (!r) return err(r.error());
    GtkWindow* w = GTK_WINDOW((*r)->window);
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(w, &x, &y);
    gtk_window_get_size(w, &width, &height);
    const int scale = gtk_widget_get_scale_factor((*r)->window);
    GdkWindow* gdk = gtk_widget_get_window((*r)->window);
    // A window that has not been realised has no GdkWindow. Its state then counts as empty, and
    // the frame below falls back to GTK's own position and size.
    const GdkWindowState st = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
    // gtk_window_get_position gives the frame's corner; the inner position is
    // the client area's origin, and the outer rectangle the window manager's frame.
    GdkRectangle frame{x, y, width, height};
    if (gdk) {
        gdk_window_get_origin(gdk, &x, &y);
        gdk_window_get_frame_extents(gdk, &frame);
    }
    // GTK and GDK measure in logical units, so lengths are multiplied by the scale: 800 by 600 at
    // scale 2 is reported as 1600 by 1200. Closable, minimizable, maximizable, alwaysOnTop and
    // focusable come from the options given at creation, the rest from the live window.
    return Json{{"label", label},
                {"title", gtk_window_get_title(w) ? gtk_window_get_title(w) : ""},
                {"innerPosition", {{"x", x * scale}, {"y", y * scale}}},
                {"innerSize", {{"width", width * scale}, {"height", height * scale}}},
                {"outerPosition", {{"x", frame.x * scale}, {"y", frame.y * scale}}},
                {"outerSize", {{"width", frame.width * scale}, {"height", frame.height * scale}}},
                {"scaleFactor", scale},
                {"maximized", (st & GDK_WINDOW_STATE_MAXIMIZED) != 0},
                {"minimized", (st & GDK_WINDOW_STATE_ICONIFIED) != 0},
                {"fullscreen", (st & GDK_WINDOW_STATE_FULLSCREEN) != 0},
                {"focused", gtk_window_is_active(w) != 0},
                {"visible", gtk_widget_get_visible((*r)->window) != 0},
                {"decorated", gtk_window_get_decorated(w) != 0},
                {"resizable", gtk_window_get_resizable(w) != 0},
                {"closable", (*r)->options.closable},
                {"minimizable", (*r)->options.minimizable},
                {"maximizable", (*r)->options.maximizable},
                {"alwaysOnTop", (*r)->options.always_on_top},
                {"focusable", (*r)->options.focusable}};
}

namespace {
MonitorInfo monitor_info(GdkMonitor* m) {
    MonitorInfo info;
    GdkRectangle geo;
    gdk_monitor_get_geometry(m, &geo);
    const int scale = gdk_monitor_get_scale_factor(m);
    const char* model = gdk_monitor_get_model(m);
    info.name = model ? model : "";
    // Logical units become physical pixels, to match the X11 list: 1280 by 720 at scale 2 gives
    // 2560 by 1440.
    info.position = {geo.x * scale, geo.y * scale};
    info.size = {geo.width * scale, geo.height * scale};
    info.scale_factor = scale;
    return info;
}
}  // namespace

namespace {
#ifdef GDK_WINDOWING_X11
// GDK keeps the monitor list it read at start on some X servers, missing
// monitors plugged, unplugged or changed later; the X server's own list is
// always current. X coordinates are physical pixels already.
std::optional<std::vector<std::pair<MonitorInfo, bool>>> x11_monitors(GdkDisplay* d) {
    // nullopt tells the callers to ask GDK instead. It is returned for a display that is not X11,
    // for a failed query and for an empty list, so a returned list has at least one monitor.
    if (!GDK_IS_X11_DISPLAY(d)) return std::nullopt;
    Display* dpy = gdk_x11_display_get_xdisplay(d);
    int n = 0;
    XRRMonitorInfo* list = XRRGetMonitors(dpy, DefaultRootWindow(dpy), True, &n);
    if (!list) return std::nullopt;
    GdkWindow* root = gdk_get_default_root_window();
    // One scale, taken from the root window, is reported for every monitor in this list.
    const int scale = root ? gdk_window_get_scale_factor(root) : 1;
    std::vector<std::pair<MonitorInfo, bool>> out;
    for (int i = 0; i < n; ++i) {
        MonitorInfo info;
        // None is not a valid atom and asking for its name would raise an X error, so such a
        // monitor keeps an empty name. Xlib allocates the name, hence XFree.
        if (char* name = list[i].name != None ? XGetAtomName(dpy, list[i].name) : nullptr) {
            info.name = name;
            XFree(name);
        }
        info.position = {list[i].x, list[i].y};
        info.size = {list[i].width, list[i].height};
        info.scale_factor = scale;
        out.emplace_back(info, list[i].primary != 0);
    }
    XRRFreeMonitors(list);
    if (out.empty()) return std::nullopt;
    return out;
}
#else
std::optional<std::vector<std::pair<MonitorInfo, bool>>> x11_monitors(GdkDisplay*) { return std::nullopt; }
#endif
}  // namespace

std::vector<MonitorInfo> Application::monitors() const {
    std::vector<MonitorInfo> out;
    GdkDisplay* d = gdk_display_get_default();
    if (!d) return out;
    if (auto x = x11_monitors(d)) {
        for (auto& [m, primary] : *x) out.push_back(m);
        return out;
    }
    for (int i = 0, n = gdk_display_get_n_monitors(d); i < n; ++i)
        out.push_back(monitor_info(gdk_display_get_monitor(d, i)));
    return out;
}

std::optional<MonitorInfo> Application::current_monitor(const std::string& label) const {
    WindowRecord* r = impl_->find(label);
    GdkDisplay* d = gdk_display_get_default();
    if (!r || !d) return std::nullopt;
    GdkWindow* gdk = gtk_widget_get_window(r->window);
    // A window that has not been realised is not on a monitor yet.
    if (!gdk) return std::nullopt;
    if (auto x = x11_monitors(d)) {
        // The monitor under the window's centre, else the one it overlaps most.
        GdkRectangle f;
        gdk_window_get_frame_extents(gdk, &f);
        const int s = gdk_window_get_scale_factor(gdk);
        // The frame is in logical units and the X11 list in physical pixels, so the centre is
        // scaled first. A frame at x 100, 800 wide, at scale 2 has its centre at (100 + 400) * 2 =
        // 1000.
        const long cx = (f.x + f.width / 2L) * s, cy = (f.y + f.height / 2L) * s;
        const MonitorInfo* best = nullptr;
        // Starting below 0 lets an overlap of 0 win the first comparison, so a window wholly off
        // screen gets the first monitor. On equal areas the earlier one stays.
        long best_area = -1;
        for (const auto& [m, primary] : *x) {
            if (cx >= m.position.x && cx < m.position.x + m.size.width && cy >= m.position.y &&
                cy < m.position.y + m.size.height)
                return m;
            // The smaller right edge minus the larger left edge, negative when the two do not
            // meet. A window from 1800 to 2600 on a monitor from 0 to 1920 overlaps by 1920 - 1800
            // = 120.
            const long w = std::min<long>(f.x * s + f.width * s, m.position.x + m.size.width) -
                           std::max<long>(f.x * s, m.position.x);
            const long h = std::min<long>(f.y * s + f.height * s, m.position.y + m.size.height) -
                           std::max<long>(f.y * s, m.position.y);
            // Both sides must be positive: for a monitor that is apart in both directions, two
            // negative numbers would multiply into a large false overlap.
            const long area = w > 0 && h > 0 ? w * h : 0;
            if (area > best_area) best_area = area, best = &m;
        }
        if (best) return *best;
    }
    GdkMonitor* m = gdk_display_get_monitor_at_window(d, gdk);
    if (!m) return std::nullopt;
    return monitor_info(m);
}

std::optional<MonitorInfo> Application::primary_monitor() const {
    GdkDisplay* d = gdk_display_get_default();
    if (!d) return std::nullopt;
    if (auto x = x11_monitors(d)) {
        for (const auto& [m, primary] : *x)
            if (primary) return m;
        // No monitor is marked primary, so the first one stands in; x11_monitors does not return
        // an empty list.
        return x->front().first;
    }
    GdkMonitor* m = gdk_display_get_primary_monitor(d);
    // GDK may name no primary monitor, in which case the first one is used if there is one.
    if (!m && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
    if (!m) return std::nullopt;
    return monitor_info(m);
}

std::optional<Point> Application::cursor_position() const {
    GdkDisplay* d = gdk_display_get_default();
    if (!d) return std::nullopt;
    GdkSeat* seat = gdk_display_get_default_seat(d);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return std::nullopt;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // Left in GDK's logical units, without the scaling that monitor positions get.
    return Point{x, y};
}

}  // namespace caisse::framework
