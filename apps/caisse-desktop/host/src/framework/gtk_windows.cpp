/*
 * Builds GTK windows that each hold one web view, and connects them to the page bridge, the
 * remembered window state and the application's event sink. Opening a window prepares the scripts
 * and message handler, creates the view, applies options and then saved state, connects the
 * signals and at last loads the page. From then on GTK signals drive the record: they update its
 * geometry, raise events and refuse foreign navigation. The destroy signal ends a record's life,
 * whichever way the window was closed. Lookups by label go through one map, which owns the
 * records.
 */
#include "framework/gtk_windows.hpp"

#include <gtk/gtk.h>

#include <map>

#include "framework/bridge_script.hpp"
#include "framework/gobject_ptr.hpp"
#include "framework/monitors.hpp"
#include "framework/page_scheme.hpp"

namespace caisse::framework {

namespace {

// Must stay equal to the detail in the "script-message-with-reply-received::caisse" signal name in
// open_window, or page messages reach no handler.
constexpr const char* kHandlerName = "caisse";

// A JSON string literal is also a JavaScript one, so quotes, backslashes and line breaks in the
// text cannot end the literal early in the script that emit builds.
std::string js_string(const std::string& s) { return Json(s).dump(); }

// The engine's address patterns know no port, so the origin's host stands for
// it here; the port is held to by is_local_page, which a window's main page
// and every bridge message must pass.
std::string script_pattern(std::string_view origin) {
    std::string p(origin);
    const auto host = p.find("://");
    if (const auto colon = p.find(':', host == std::string::npos ? 0 : host + 3); colon != std::string::npos)
        p.erase(colon);
    return p + "/*";
}

}  // namespace

// What the host knows of one open window. The signal handlers hold a raw pointer to it, so its
// address must not change: it lives behind a unique_ptr in the map until on_destroy takes it out.
struct WindowRecord {
    GtkWindows::Impl* impl = nullptr;
    std::string label;
    GtkWidget* window = nullptr;  // owned by GTK's toplevel list
    WebKitWebView* view = nullptr;
    GObjectPtr<WebKitUserContentManager> ucm;
    // The state to be saved. Size and position keep the last values seen while the window was
    // neither maximised nor fullscreen, so that a saved maximised window still has a normal size
    // to go back to.
    WindowState live;
    CallAssembler calls;  // parts of the page's large calls
    bool remembered = false;
    bool closing = false;  // the page asked for the close
    WebviewWindowOptions options;
};

// State shared by the windows of one GtkWindows. Records point back to it, and so does the save
// timer.
struct GtkWindows::Impl {
    WebKitWebContext* context = nullptr;  // the application's; outlives the windows
    PageScripts scripts;
    std::unique_ptr<WindowStateStore> window_state;
    EventSink events;
    // Called without a test for emptiness, unlike `events`, so a handler must be given before a
    // page can send a message.
    MessageHandler messages;
    std::map<std::string, std::unique_ptr<WindowRecord>> windows;
    // Zero while no save is pending.
    guint save_timer = 0;
    bool automation = false;
    // Set by quit_with_last_window. Until then the loss of the last window does not call
    // gtk_main_quit, which needs a running main loop.
    bool loop_started = false;

    WindowRecord* find(const std::string& label) const {
        auto it = windows.find(label);
        return it == windows.end() ? nullptr : it->second.get();
    }
    void fire(const std::string& label, WindowEvent e) {
        if (events) events(label, e);
    }
    Result<WindowRecord*> open_window(const WebviewWindowOptions& options);
    void schedule_state_save();
};

namespace {

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
    auto* r = static_cast<WindowRecord*>(data);
    // The sender's label and view come from the record bound to this content manager, so a page
    // cannot speak for another window. TRUE tells the engine that the message is taken and its
    // answer comes through `reply`.
    r->impl->messages(MessageSender{r->label, r->view, r->calls}, message, reply);
    return TRUE;
}

// Refreshes the live state from GTK. In a maximised or fullscreen window the size and position are
// left alone, because the enlarged values would overwrite the ones to restore later.
void track_geometry(WindowRecord* r) {
    GtkWindow* w = GTK_WINDOW(r->window);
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
    // Kept for comparison, since one configure event may carry a move, a resize, both or neither.
    // Going from 800x600 to 1000x600 at the same place raises `resized` alone.
    const int old_w = r->live.width, old_h = r->live.height, old_x = r->live.x, old_y = r->live.y;
    track_geometry(r);
    if (r->live.width != old_w || r->live.height != old_h) r->impl->fire(r->label, WindowEvent::resized);
    if (r->live.x != old_x || r->live.y != old_y) r->impl->fire(r->label, WindowEvent::moved);
    if (r->remembered) r->impl->schedule_state_save();
    // FALSE lets GTK's own handling of the event go on, which the window's layout depends on.
    return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* e, gpointer data) {
    auto* r = static_cast<WindowRecord*>(data);
    // A window manager that ignores the hints still offers a minimise; nothing
    // would bring back a window that is off the task bar, so it is undone.
    if (!r->options.minimizable && (e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) &&
        (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED))
        gtk_window_deiconify(GTK_WINDOW(r->window));
    // These two flags decide whether track_geometry may record the size and position at later
    // configure events.
    r->live.maximized = (e->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    r->live.fullscreen = (e->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    if (r->remembered) r->impl->schedule_state_save();
    return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* r = static_cast<WindowRecord*>(data);
    // Likewise a close from the window manager: such a window goes only when
    // its page asks.
    if (!r->options.closable && !r->closing) return TRUE;
    // Raised while the window is still in the map, so a listener can look it up. The default
    // handler then destroys the window, which leads to on_destroy.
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

// The common end of a window, reached from the delete event, destroy_window and the view's own
// close. It saves the state, drops the record, tells the listeners and may stop the main loop, in
// that order.
void on_destroy(GtkWidget*, gpointer data) {
    auto* r = static_cast<WindowRecord*>(data);
    GtkWindows::Impl* impl = r->impl;
    const std::string label = r->label;
    // Written at once instead of through the timer: the timer walks the windows still in the map
    // and would miss this one.
    if (r->remembered && impl->window_state) {
        impl->window_state->put(label, r->live);
        impl->window_state->save();
    }
    // Forget the window first: listeners see the remaining ones only.
    std::unique_ptr<WindowRecord> owned = std::move(impl->windows[label]);
    // The record outlives its map entry: `owned` frees it when this handler returns, and with it
    // the content manager reference and any unfinished calls.
    impl->windows.erase(label);
    impl->fire(label, WindowEvent::destroyed);
    // Tested after the listeners have run, so one that opens a new window in answer to `destroyed`
    // keeps the loop going.
    if (impl->windows.empty() && impl->loop_started) gtk_main_quit();
}

// The window manager's buttons and menu entries follow the window's options.
void on_realize(GtkWidget* widget, gpointer data) {
    auto* r = static_cast<WindowRecord*>(data);
    // The GDK window exists once the widget is realised, which is why these functions are set from
    // this signal and not in open_window. Moving is allowed whatever the options say.
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (!gdk) return;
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
    // Parts of a large call from the old page would otherwise stay counted against the limit, and
    // could be mixed with a call of the new page that uses the same number.
    r->calls.clear();
    r->impl->fire(r->label, WindowEvent::page_replaced);
}

// No navigation takes a window away from the host's own pages. A frame may
// still load what the page's policy allows, but the engine does not say which
// frame a navigation is for until its answer arrives: addresses that no frame
// may show are refused at once, the rest once they turn out to be the page.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    // Returning FALSE leaves the decision to the engine's default; breaking out of the switch
    // leads to the refusal at the end.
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
            // Frames and subresources pass here. The document of the main frame passes when its
            // address is a local page, which catches what the navigation step could not yet tell
            // apart.
            if (!webkit_response_policy_decision_is_main_frame_main_resource(response) ||
                is_local_page(webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response))))
                return FALSE;
            break;
        }
        default:
            return FALSE;
    }
    // The decision is answered here, so TRUE must follow to keep the default handler from
    // answering it again.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// A drag from anywhere but the page itself (a file or a link from another
// application, or from another window of ours) never reaches the engine,
// which would open it in place of the page. The drop raises the window's
// drag-drop event and nothing else.
bool from_own_page(GtkWidget* view, GdkDragContext* context) { return gtk_drag_get_source_widget(context) == view; }

gboolean on_drag_motion(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
    if (from_own_page(view, context)) return FALSE;
    // Without a drag status the source would see no drop target here and "drag-drop" would not
    // follow. TRUE ends the emission before the view's own handler runs.
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

gboolean on_drag_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer data) {
    if (from_own_page(view, context)) return FALSE;
    // Reports that no data was taken and that the source must delete nothing. This comes before
    // the event, so the other application is released before listeners run.
    gtk_drag_finish(context, FALSE, FALSE, time);
    auto* r = static_cast<WindowRecord*>(data);
    r->impl->fire(r->label, WindowEvent::drag_drop);
    return TRUE;
}

void on_drag_leave(GtkWidget* view, GdkDragContext* context, guint, gpointer) {
    // This signal has no return value that could stop it, so the emission is stopped by name to
    // keep the view from seeing the end of a drag it was not shown.
    if (!from_own_page(view, context)) g_signal_stop_emission_by_name(view, "drag-leave");
}

// The page (or an automation session) asked to close its view: the window goes.
void on_view_close(WebKitWebView*, gpointer data) {
    auto* r = static_cast<WindowRecord*>(data);
    // Destroys the window directly, without a delete event: the `closable` option is not asked and
    // `close_requested` is not raised, but `destroyed` is.
    gtk_widget_destroy(r->window);
}

}  // namespace

// Gathers bursts of changes into one write. The first change starts an 800 ms timer and later ones
// are covered by it: changes at 0, 300 and 700 ms give one save at about 800 ms, holding the
// values current at that moment.
void GtkWindows::Impl::schedule_state_save() {
    if (save_timer) return;
    save_timer = g_timeout_add(
        800,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<Impl*>(data);
            // The source ends with this run, so its id must be forgotten: a later change can then
            // start a new timer, and the destructor does not remove a source that is gone.
            self->save_timer = 0;
            for (auto& [label, r] : self->windows) {
                if (r->remembered && self->window_state) self->window_state->put(label, r->live);
            }
            if (self->window_state) self->window_state->save();
            return G_SOURCE_REMOVE;
        },
        this);
}

// Creates, fills and registers one window, or returns an error when the label is taken. The order
// matters: scripts and message handler come before the view, saved state after the options it
// overrides, and signals before the page load and the first showing.
Result<WindowRecord*> GtkWindows::Impl::open_window(const WebviewWindowOptions& o) {
    if (windows.count(o.label)) return err("a window labelled " + o.label + " already exists");
    auto record = std::make_unique<WindowRecord>();
    record->impl = this;
    record->label = o.label;
    record->options = o;

    record->ucm = GObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
    webkit_user_content_manager_register_script_message_handler_with_reply(record->ucm.get(), kHandlerName,
                                                                           kBridgeWorld);
    g_signal_connect(record->ucm.get(), "script-message-with-reply-received::caisse", G_CALLBACK(on_script_message),
                     record.get());
    // The bridge's scripts go into the page origin's pages only.
    static const std::string pattern = script_pattern(page_origin());
    // The list ends with a null pointer, as the engine expects; the text it points to is static
    // and is built from the origin at the first window.
    const char* const allow[] = {pattern.c_str(), nullptr};
    WebKitUserScript* world_script =
        webkit_user_script_new_for_world(scripts.bridge_world.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow, nullptr);
    webkit_user_content_manager_add_script(record->ucm.get(), world_script);
    // The content manager holds its own reference to the script, so the one from creation is given
    // up here; the same goes for the page script below.
    webkit_user_script_unref(world_script);
    WebKitUserScript* script = webkit_user_script_new(scripts.page.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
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
    // The context, content manager and automation flag can be set at construction only, so they
    // are passed here and not through setters afterwards.
    record->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                                record->ucm.get(), "settings", settings, "is-controlled-by-automation",
                                                controlled ? TRUE : FALSE, nullptr));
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
    // 800x600 stands in when the options name no size.
    const Size size = o.size.value_or(Size{800, 600});
    gtk_window_set_default_size(w, size.width, size.height);
    // Gives the state a usable size before the first configure event, and gives on_configure
    // something to compare that event with.
    record->live.width = size.width;
    record->live.height = size.height;
    if (o.position) gtk_window_move(w, o.position->x, o.position->y);
    record->live.decorated = o.decorations;

    // False without a store or when the store declines the label; such a window takes its options
    // as given and is left out of the saves.
    record->remembered = window_state && window_state->accepts(o.label);
    bool max = o.maximized, full = o.fullscreen, visible = o.visible;
    if (record->remembered) {
        if (auto s = window_state->get(o.label)) {
            const unsigned f = window_state->flags();
            // Each flag lets one part of the saved state override the options. With the size flag
            // alone, a saved 1024x700 replaces the size, while the position and the maximised
            // state still come from the options.
            if (f & kStateSize) {
                gtk_window_set_default_size(w, s->width, s->height);
                record->live.width = s->width;
                record->live.height = s->height;
            }
            // A state saved before any position was known has no usable coordinates, so the window
            // stays where it would open anyway.
            if ((f & kStatePosition) && s->has_position) gtk_window_move(w, s->x, s->y);
            if (f & kStateMaximized) max = s->maximized;
            if (f & kStateFullscreen) full = s->fullscreen;
            if (f & kStateDecorations) gtk_window_set_decorated(w, s->decorated);
            if (f & kStateVisible) visible = s->visible;
        }
    }
    // Applied after the size, so that leaving the maximised or fullscreen state returns to the
    // size set above.
    if (max) gtk_window_maximize(w);
    if (full) gtk_window_fullscreen(w);

    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(record->view));
    g_signal_connect(window, "realize", G_CALLBACK(on_realize), record.get());
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), record.get());
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), record.get());
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), record.get());
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), record.get());
    g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), record.get());
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), record.get());
    g_signal_connect(record->view, "close", G_CALLBACK(on_view_close), record.get());
    g_signal_connect(record->view, "load-changed", G_CALLBACK(on_load_changed), record.get());
    // Connected before the load below, so the window's first navigation is checked like the later
    // ones.
    g_signal_connect(record->view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(record->view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
    g_signal_connect(record->view, "drag-leave", G_CALLBACK(on_drag_leave), nullptr);
    g_signal_connect(record->view, "drag-drop", G_CALLBACK(on_drag_drop), record.get());

    // An address with a scheme is used as it is; anything else is a path under the page origin.
    // "/a.html" and "a.html" both become the origin plus "/a.html", and an empty one the origin
    // plus "/".
    const std::string url =
        o.url.find("://") != std::string::npos
            ? o.url
            : std::string(page_origin()) + "/" + (o.url.empty() || o.url[0] != '/' ? o.url : o.url.substr(1));
    webkit_web_view_load_uri(record->view, url.c_str());
    gtk_widget_show(GTK_WIDGET(record->view));
    // A window that starts hidden has its page loading all the same; show_window can bring it up
    // later.
    if (visible) gtk_widget_show(window);

    WindowRecord* raw = record.get();
    // Moving the unique_ptr leaves the record where it is, so the pointers given to the signal
    // handlers and `raw` stay valid.
    windows[o.label] = std::move(record);
    return raw;
}

// Stores what the windows will need and opens none. A null `remembered` turns the saving and
// restoring of window state off.
GtkWindows::GtkWindows(WebKitWebContext* context, PageScripts scripts, std::unique_ptr<WindowStateStore> remembered,
                       EventSink events, MessageHandler messages)
    : impl_(std::make_unique<Impl>()) {
    impl_->context = context;
    impl_->scripts = std::move(scripts);
    impl_->window_state = std::move(remembered);
    impl_->events = std::move(events);
    impl_->messages = std::move(messages);
}

GtkWindows::~GtkWindows() {
    // The pending timer holds a raw pointer to Impl and would run on freed memory if it were left
    // in the main loop.
    if (impl_->save_timer) g_source_remove(impl_->save_timer);
}

// Affects windows opened afterwards, since a view's automation flag is fixed when it is created.
void GtkWindows::set_automation(bool on) { impl_->automation = on; }

void GtkWindows::quit_with_last_window() { impl_->loop_started = true; }

bool GtkWindows::empty() const { return impl_->windows.empty(); }

// The view is borrowed: it belongs to its window and must not be used once that is destroyed. Null
// for an unknown label.
WebKitWebView* GtkWindows::view(const std::string& label) const {
    WindowRecord* r = impl_->find(label);
    return r ? r->view : nullptr;
}

void GtkWindows::emit(const std::string& label, const std::string& event, const Json& payload) {
    // The first half of the expression makes the script do nothing in a page that lacks the bridge
    // object. For event "tick" and payload 3 the call reads __deliver("tick",3). Invalid UTF-8 in
    // the payload is replaced instead of making dump throw.
    const std::string script = "window.__CAISSE_SHELL__&&window.__CAISSE_SHELL__.__deliver(" + js_string(event) + "," +
                               payload.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
    for (auto& [l, r] : impl_->windows) {
        // An empty label addresses all the windows; a label without a window matches none and the
        // event is dropped.
        if (!label.empty() && l != label) continue;
        // A view that is not showing one of the host's own pages must not receive host data.
        if (!is_local_page(webkit_web_view_get_uri(r->view))) continue;
        webkit_web_view_evaluate_javascript(r->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
}

std::vector<std::string> GtkWindows::window_labels() const {
    std::vector<std::string> out;
    for (const auto& [l, r] : impl_->windows) out.push_back(l);
    return out;
}

bool GtkWindows::has_window(const std::string& label) const { return impl_->find(label) != nullptr; }

Result<void> GtkWindows::create_webview_window(const WebviewWindowOptions& options) {
    auto r = impl_->open_window(options);
    if (!r) return err(r.error());
    return {};
}

namespace {
// Turns an unknown label into the error shared by the operations below. The pointer it gives is
// valid until the window is destroyed.
Result<WindowRecord*> existing(const GtkWindows::Impl& impl, const std::string& label) {
    WindowRecord* r = impl.find(label);
    if (!r) return err("window not found: " + label);
    return r;
}
}  // namespace

Result<void> GtkWindows::close_window(const std::string& label) {
    auto r = existing(*impl_, label);
    if (!r) return err(r.error());
    (*r)->closing = true;
    // Sends the window a delete event from the main loop, so the window is still there when this
    // returns. The `closing` mark set above gets it past on_delete even when the window is not
    // closable.
    gtk_window_close(GTK_WINDOW((*r)->window));
    return {};
}

Result<void> GtkWindows::destroy_window(const std::string& label) {
    auto r = existing(*impl_, label);
    if (!r) return err(r.error());
    // Takes effect at once: on_destroy runs inside this call and frees the record, so `r` must not
    // be used after it.
    gtk_widget_destroy((*r)->window);
    return {};
}

Result<void> GtkWindows::show_window(const std::string& label) {
    auto r = existing(*impl_, label);
    if (!r) return err(r.error());
    gtk_widget_show((*r)->window);
    return {};
}

Result<void> GtkWindows::focus_window(const std::string& label) {
    auto r = existing(*impl_, label);
    if (!r) return err(r.error());
    // Also shows the window if it was hidden, besides raising it and asking for the focus.
    gtk_window_present(GTK_WINDOW((*r)->window));
    return {};
}

Result<void> GtkWindows::set_position(const std::string& label, Point p) {
    auto r = existing(*impl_, label);
    if (!r) return err(r.error());
    // The point goes to GTK unscaled, whereas window_facts reports positions multiplied by the
    // scale factor.
    gtk_window_move(GTK_WINDOW((*r)->window), p.x, p.y);
    return {};
}

Result<void> GtkWindows::set_size(const std::string& label, Size s) {
    auto r = existing(*impl_, label);
    if (!r) return err(r.error());
    // GTK accepts positive sizes only, so zero and negative values are turned into an error here.
    if (s.width <= 0 || s.height <= 0) return err("invalid window size");
    GtkWindow* w = GTK_WINDOW((*r)->window);
    // A window the user may not resize keeps its default size: move that too.
    if (!gtk_window_get_resizable(w)) gtk_window_set_default_size(w, s.width, s.height);
    gtk_window_resize(w, s.width, s.height);
    return {};
}

Result<void> GtkWindows::set_zoom(const std::string& label, double zoom) {
    auto r = existing(*impl_, label);
    if (!r) return err(r.error());
    // Both bounds are excluded. The test is written as a negated range so that NaN, for which both
    // comparisons are false, is refused too.
    if (!(zoom > 0.1 && zoom < 10)) return err("invalid zoom level");
    webkit_web_view_set_zoom_level((*r)->view, zoom);
    return {};
}

// Takes a snapshot of the window for the page. Positions and sizes are multiplied by the scale
// factor: with a scale of 2, an inner origin of 100,50 is reported as 200,100.
Result<Json> GtkWindows::window_facts(const std::string& label) const {
    auto r = existing(*impl_, label);
    if (!r) return err(r.error());
    GtkWindow* w = GTK_WINDOW((*r)->window);
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(w, &x, &y);
    gtk_window_get_size(w, &width, &height);
    const int scale = gtk_widget_get_scale_factor((*r)->window);
    // Null until the window is realised. The state flags then read as false, and the inner and
    // outer rectangles both keep GTK's own position and size.
    GdkWindow* gdk = gtk_widget_get_window((*r)->window);
    const GdkWindowState st = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
    // gtk_window_get_position gives the frame's corner; the inner position is
    // the client area's origin, and the outer rectangle the window manager's frame.
    GdkRectangle frame{x, y, width, height};
    if (gdk) {
        gdk_window_get_origin(gdk, &x, &y);
        gdk_window_get_frame_extents(gdk, &frame);
    }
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

std::vector<MonitorInfo> GtkWindows::monitors() const { return all_monitors(); }

std::optional<MonitorInfo> GtkWindows::current_monitor(const std::string& label) const {
    WindowRecord* r = impl_->find(label);
    return r ? monitor_of(r->window) : std::nullopt;
}

// The namespace must be spelled out: inside the class the plain name means this method, which
// would call itself. The same holds for cursor_position below.
std::optional<MonitorInfo> GtkWindows::primary_monitor() const { return framework::primary_monitor(); }

std::optional<Point> GtkWindows::cursor_position() const { return framework::cursor_position(); }

}  // namespace caisse::framework
