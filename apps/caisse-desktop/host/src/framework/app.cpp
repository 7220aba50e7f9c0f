/*
 * Builds the GTK and WebKit application, runs its main loop and carries page calls to native
 * commands or bridges. AppBuilder collects the parts, build() moves them into an Application, and
 * run() opens the windows from inside the loop. A script message is checked, parsed and routed,
 * then deliver() hands it over; small calls go through in one go, while large or split ones are
 * parsed on another thread and come back through post_main(). Routing, handlers and windows
 * therefore stay on the main thread, and other threads reach them only by posting.
 */
#include "framework/app.hpp"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <system_error>
#include <thread>
#include <variant>

#include "framework/automation.hpp"
#include "framework/call_stream.hpp"
#include "framework/csp.hpp"
#include "framework/descriptors.hpp"
#include "framework/gobject_ptr.hpp"
#include "framework/gtk_windows.hpp"
#include "framework/log.hpp"
#include "framework/page_scheme.hpp"
#include "framework/script_message.hpp"
#include "framework/window_icon.hpp"
#include "framework/xdg_dirs.hpp"

namespace caisse::framework {

namespace {

// Empty until remember_command_line() fills it; restart() copes with the empty case.
std::vector<std::string>& saved_argv() {
    static std::vector<std::string> argv;
    return argv;
}

}  // namespace

// Built on first use and kept until the process exits, so every caller gets the same threads.
Runtime& shared_runtime() {
    static Runtime runtime(2, 4);
    return runtime;
}

// Copies the strings, so later changes to argv do not matter. A second call replaces the first
// list.
void remember_command_line(int argc, char** argv) {
    auto& v = saved_argv();
    v.assign(argv, argv + argc);
}

// Members are destroyed in reverse order, so windows go before the web context they use, and both
// before the bridges that calls point to.
struct Application::Impl {
    Application* app = nullptr;
    std::vector<std::unique_ptr<Bridge>> bridges;
    // Borrowed pointers into `bridges`. The transparent comparison lets a string_view be looked up
    // without making a string.
    std::map<std::string, Bridge*, std::less<>> bridge_by_name;
    std::vector<WindowListener> listeners;
    SetupHook setup;
    CommandHandler invoke;
    PermissionCheck permissions;
    GObjectPtr<WebKitWebContext> context;
    std::future<GObjectPtr<GdkPixbuf>> icon;  // decoding while the start is under way
    std::unique_ptr<GtkWindows> windows;      // after the context: its views go first

    // Calls the listeners in the order they were registered, on the thread that raised the event.
    void fire(const std::string& label, WindowEvent e) {
        for (auto& l : listeners) l(*app, label, e);
    }
};

namespace {

// ---- main-thread hand-off --------------------------------------------------

gboolean run_posted(gpointer data) {
    auto* f = static_cast<std::function<void()>*>(data);
    (*f)();
    // One run per post: removing the source also makes GLib call delete_posted(), which frees the
    // function.
    return G_SOURCE_REMOVE;
}

void delete_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// ---- the command bridge: a message to its native command or bridge ---------

void deliver(Application::Impl* impl, const std::string& label, Route route, const Responder& respond) {
    if (auto* refusal = std::get_if<Refusal>(&route)) {
        respond.reject(std::move(refusal->error));
    } else if (auto* native = std::get_if<NativeRoute>(&route)) {
        // Copied before the command is moved into the call, because the "not found" message still
        // needs it.
        const std::string name = native->command;
        CommandCall call{std::move(native->command), std::move(native->args), label, respond};
        // A handler returning false has not answered, so the rejection here is the only reply. One
        // returning true has taken over answering.
        if (!impl->invoke || !impl->invoke(call)) respond.reject("command " + name + " not found");
    } else if (auto* bridge = std::get_if<BridgeRoute>(&route)) {
        BridgeCall call{
            std::move(bridge->operation), std::move(bridge->args), label, std::move(bridge->scopes), respond,
            impl->windows.get()};
        // The lookup result is used unchecked: a BridgeRoute must name a registered bridge, which
        // is what has_bridge tells the router from this same map.
        impl->bridge_by_name.find(bridge->bridge)->second->handle(std::move(call));
    }
}

// Serves a call parsed off the main thread (from any thread).
void serve_parsed(Application::Impl* impl, std::string label, bool local, Result<ParsedCall> parsed,
                  Responder respond) {
    // Routing waits until the main thread because it reads the bridge map, the permissions and the
    // windows. The closure goes into a std::function, so everything it captures must be copyable.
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
        // Swapping with an empty string releases the buffer at once, where clear() could keep its
        // capacity. The parsed call must own its data from here on.
        std::string().swap(text);
        serve_parsed(impl, label, local, std::move(parsed), respond);
    });
}

void on_script_message(Application::Impl* impl, const MessageSender& sender, JSCValue* message,
                       WebKitScriptMessageReply* reply) {
    const Responder respond = make_responder(reply, jsc_value_get_context(message));
    if (!jsc_value_is_object(message)) {
        // An empty message carries no key, and the refusal is dereferenced directly, so
        // judge_sender() has to refuse it.
        respond.reject(judge_sender({}, bridge_run_key())->error);
        return;
    }
    // These stay alive for the whole function because msg takes views from them. Whatever outlives
    // it gets its own std::string.
    const StringProperty key(message, "key"), call(message, "call"), part(message, "part");
    BridgeMessage msg;
    // Judged by the address the web view reports, not by anything the message claims.
    msg.local_page = is_local_page(webkit_web_view_get_uri(sender.view));
    if (key) msg.key.emplace(key.view());
    // When both properties are present, `part` wins and the message counts as a piece of a split
    // call.
    msg.call = part ? part.view() : call.view();

    // A whole call of exactly kParseOffMainAbove bytes is still parsed here; one byte more goes to
    // the pool.
    if (!part && msg.call.size() <= kParseOffMainAbove) {
        auto has_bridge = [impl](std::string_view name) { return impl->bridge_by_name.count(name) > 0; };
        deliver(impl, sender.label, route_message(msg, bridge_run_key(), sender.label, impl->permissions, has_bridge),
                respond);
        return;
    }
    // The later route_call() is not given the key, so the sender is judged here, before any text
    // is copied or buffered.
    if (auto refusal = judge_sender(msg, bridge_run_key())) {
        respond.reject(std::move(refusal->error));
        return;
    }
    if (!part) {
        route_off_main(impl, sender.label, msg.local_page, std::string(msg.call), respond);
        return;
    }
    auto start = [](std::shared_ptr<CallStream> stream) {
        try {
            // The detached thread shares ownership of the stream, which keeps it alive until
            // parsing ends. Failure to start a thread is reported as false instead of thrown.
            std::thread([stream] { stream->parse(); }).detach();
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    };
    // Captures copies, since it can run after `sender` is gone, and serve_parsed() may be called
    // from any thread.
    auto done = [impl, label = sender.label, local = msg.local_page, respond](Result<ParsedCall> parsed) {
        serve_parsed(impl, label, local, std::move(parsed), respond);
    };
    // Each part is its own message with its own reply. For a call in three parts, the first two
    // resolve with null and the last gets the command's real answer.
    switch (sender.calls.add(number_property(message, "id"), std::string(msg.call), true_property(message, "last"),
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
}

}  // namespace

// Takes ownership. Registration order is also the order in which the bridges' page scripts are
// joined.
AppBuilder& AppBuilder::bridge(std::unique_ptr<Bridge> b) {
    bridges_.push_back(std::move(b));
    return *this;
}
AppBuilder& AppBuilder::on_window_event(WindowListener l) {
    listeners_.push_back(std::move(l));
    return *this;
}
// Holds one hook: a second call replaces the first, unlike bridges and listeners, which add up.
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

// Moves the builder's contents into the application, so a builder serves for one successful build.
Result<std::unique_ptr<Application>> AppBuilder::build(AppContext context) {
    if (!context.assets) return err("no embedded interface files");
    // Decoding the icon is the image loader's first use, some milliseconds:
    // it needs no display, so it runs beside GTK's and the web context's
    // set-up, and is waited for only when the first window opens.
    const EmbeddedAssetTable* assets = context.assets;
    std::future<GObjectPtr<GdkPixbuf>> icon;
    try {
        // A future from std::async waits in its destructor, so even the early return below lets
        // the decoding finish before `assets` can go away.
        icon = std::async(std::launch::async, [assets] { return decode_window_icon(*assets); });
    } catch (const std::system_error&) {
        // Without a thread, decoding is put off until run() asks for the icon, and then happens on
        // the main thread.
        icon = std::async(std::launch::deferred, [assets] { return decode_window_icon(*assets); });
    }
    if (!gtk_init_check(nullptr, nullptr)) return err("cannot open the display");
    std::unique_ptr<Application> app(new Application(std::move(*this), std::move(context)));
    app->impl_->icon = std::move(icon);
    return app;
}

Application::Application(AppBuilder&& b, AppContext context)
    : context_(std::move(context)), state_(std::move(b.state_)), impl_(std::make_unique<Impl>()) {
    impl_->app = this;
    impl_->bridges = std::move(b.bridges_);
    // emplace keeps the first bridge of a given name. A later duplicate stays owned but receives
    // no calls.
    for (auto& br : impl_->bridges) impl_->bridge_by_name.emplace(std::string(br->name()), br.get());
    impl_->listeners = std::move(b.listeners_);
    impl_->setup = std::move(b.setup_);
    impl_->invoke = std::move(b.invoke_);
    impl_->permissions = std::move(b.permissions_);
    set_content_security_policy(context_.config.content_security_policy);

    std::unique_ptr<WindowStateStore> remembered;
    if (b.window_state_) {
        // Without a filter, every window label is accepted.
        auto filter = b.window_state_->filter ? b.window_state_->filter : [](const std::string&) { return true; };
        remembered = std::make_unique<WindowStateStore>(
            app_config_dir(context_.config.identity.identifier) / b.window_state_->file_name, filter,
            b.window_state_->flags);
    }

    const auto data_dir = app_data_dir(context_.config.identity.identifier) / "webview";
    const auto cache_dir = app_cache_dir(context_.config.identity.identifier) / "webview";
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    impl_->context = GObjectPtr<WebKitWebContext>(webkit_web_context_new_with_website_data_manager(manager));
    // The context holds its own reference to the manager, so the one from creation is dropped.
    g_object_unref(manager);
    WebKitWebContext* ctx = impl_->context.get();
    register_page_scheme(ctx, *context_.assets);

    PageScripts scripts{bridge_world_script(bridge_run_key()), bridge_script()};
    // Appended after the bridge script, so bridge scripts can rely on it being there.
    for (const auto& br : impl_->bridges) scripts.page += br->page_script();
    // The callbacks hold the Impl, whose heap address stays fixed, and which outlives the windows
    // it owns.
    Impl* impl = impl_.get();
    impl_->windows = std::make_unique<GtkWindows>(
        ctx, std::move(scripts), std::move(remembered),
        [impl](const std::string& label, WindowEvent e) { impl->fire(label, e); },
        [impl](const MessageSender& sender, JSCValue* message, WebKitScriptMessageReply* reply) {
            on_script_message(impl, sender, message, reply);
        });
    windows_ = impl_->windows.get();

#if defined(CAISSE_AUTOMATION)
    GtkWindows* windows = impl_->windows.get();
    // The view is looked up when asked for, because no window exists yet at this point.
    windows->set_automation(
        allow_automation(ctx, context_.config.identity, [windows] { return windows->view("main"); }));
#endif
}

// Defined here, where Impl is complete, as unique_ptr needs for deletion.
Application::~Application() = default;

void Application::run() {
    // Start-up runs inside the loop, because gtk_main_quit() has an effect only once gtk_main() is
    // running.
    g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer data) -> gboolean {
            auto* self = static_cast<Application*>(data);
            self->impl_->windows->quit_with_last_window();
            // get() waits for the decoding if it is still going, and leaves the future invalid.
            if (self->impl_->icon.valid()) set_default_window_icon(self->impl_->icon.get().get());
            for (const auto& window : self->context_.config.start_windows) {
                if (auto r = self->impl_->windows->create_webview_window(window); !r) {
                    log_line("framework", "fatal: cannot open window " + window.label + ": " + r.error());
                    std::exit(1);
                }
            }
            // The hook runs after the configured windows exist, so it can use them or open more.
            if (self->impl_->setup) {
                if (auto r = self->impl_->setup(*self); !r) {
                    log_line("framework", "fatal: setup hook failed: " + r.error());
                    std::exit(1);
                }
            }
            // With no window open there is no last one to close, and the loop would run forever.
            if (self->impl_->windows->empty()) gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
    gtk_main();
}

void Application::post_main(std::function<void()> f) {
    // Always queued, also from the main thread: run at once, it would overtake
    // what other threads queued before it (replies, host events).
    GSource* source = g_idle_source_new();
    // An idle source starts at a lower priority. At the default one, posts run in the order
    // attached and are not held back behind redraws.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, run_posted, new std::function<void()>(std::move(f)), delete_posted);
    g_source_attach(source, nullptr);
    // The main context keeps its own reference until the source has run.
    g_source_unref(source);
}

void Application::emit_to(const std::string& label, const std::string& event, const Json& payload) {
    post_main([this, label, event, payload] { impl_->windows->emit(label, event, payload); });
}

EmitToWindow Application::event_emitter() {
    // Captures this, so the application must outlive the emitter.
    return [this](const std::string& label, const std::string& event, const Json& payload) {
        emit_to(label, event, payload);
    };
}

void Application::restart(const std::filesystem::path& executable) {
    auto args = saved_argv();
    if (args.empty()) args.push_back("caisse");
    std::vector<char*> argv;
    // Pointers into `args`, which must not change again before execv().
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Keeps open files and sockets from leaking into the new program.
    mark_descriptors_close_on_exec();
    execv(executable.c_str(), argv.data());
    // Reached only on failure, as a successful execv() does not return.
    log_line("framework", std::string("fatal: restart failed: ") + std::strerror(errno));
    // Ends at once, without static destructors or exit handlers, while other threads may still be
    // running.
    std::_Exit(1);
}

}  // namespace caisse::framework
