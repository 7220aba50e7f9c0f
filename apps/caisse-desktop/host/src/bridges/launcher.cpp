/*
 * Hands URIs to GIO's default handler and asks the file manager over the session bus to show an
 * item. Each request's responder travels in a heap-allocated Pending, released to GIO as callback
 * data and taken back by the callback, so one owner exists at each step. Showing an item goes
 * through bus_ready and then shown; a failure in either goes to fall_back, which opens the item's
 * folder and lets launched give the answer.
 */
#include "bridges/launcher.hpp"

#include <gio/gio.h>

#include <cstdlib>

#include "bridges/scope.hpp"
#include "framework/log.hpp"

namespace caisse::bridges {

namespace {

// A kiosk session may have no file manager: the bus answers at once for an
// absent name, and a service that hangs is given this long.
constexpr int kFileManagerTimeoutMs = 2000;

struct Pending {
    framework::Responder respond;
    std::string fallback_uri;  // the item's folder, when the file manager fails
};

// Takes ownership of the Pending back from GIO, so it is freed on both outcomes.
void launched(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri_finish(result, &error)) {
        pending->respond.resolve(nullptr);
    } else {
        pending->respond.reject(error && error->message ? error->message : "no application to open it");
    }
    if (error) g_error_free(error);
}

void launch(const std::string& uri, std::unique_ptr<Pending> pending) {
    g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, launched, pending.release());
}

void fall_back(std::unique_ptr<Pending> pending, const char* why) {
    log_line("opener", std::string("file manager unavailable (") + why + "), opening the folder");
    // Copied before the move: the order in which arguments are evaluated is not fixed, so reading
    // the URI through pending in the call itself could go through an emptied pointer.
    const std::string uri = pending->fallback_uri;
    launch(uri, std::move(pending));
}

void shown(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    // Any reply counts as success and its content is not read; a null reply means an error,
    // including a timeout.
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply) {
        g_variant_unref(reply);
        pending->respond.resolve(nullptr);
        return;
    }
    // The message is copied out because it belongs to the error, which is freed next.
    std::string why = error && error->message ? error->message : "no reply";
    if (error) g_error_free(error);
    fall_back(std::move(pending), why.c_str());
}

struct ShowRequest {
    std::unique_ptr<Pending> pending;
    std::string item_uri;
};

void bus_ready(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ShowRequest> request(static_cast<ShowRequest*>(data));
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (!bus) {
        std::string why = error && error->message ? error->message : "no session bus";
        if (error) g_error_free(error);
        return fall_back(std::move(request->pending), why.c_str());
    }
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&items, "s", request->item_uri.c_str());
    // g_variant_new consumes the builder and the call takes over the resulting floating tuple, so
    // neither is freed here. From here on shown owns the Pending.
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &items, ""), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, nullptr, shown, request->pending.release());
    // Drops only the reference g_bus_get_finish returned; the call in flight holds its own.
    g_object_unref(bus);
}

bool session_bus_configured() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // With an error code, a folder that cannot be examined counts as no bus instead of throwing.
    std::error_code ec;
    return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

class DesktopLauncher final : public Launcher {
public:
    void open_uri(const std::string& uri, framework::Responder respond) override {
        launch(uri, std::make_unique<Pending>(Pending{std::move(respond), {}}));
    }

    void show_item(const std::filesystem::path& item, framework::Responder respond) override {
        // Built before the bus check because both routes need it. For /a/b.pdf the fallback is the
        // URI of /a.
        auto pending = std::make_unique<Pending>(Pending{std::move(respond), file_uri(item.parent_path())});
        // Without a bus address GLib would try to start one: go to the folder.
        if (!session_bus_configured()) return fall_back(std::move(pending), "no session bus");
        auto request = std::make_unique<ShowRequest>(ShowRequest{std::move(pending), file_uri(item)});
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, bus_ready, request.release());
    }
};

}  // namespace

std::shared_ptr<Launcher> desktop_launcher() {
    static const auto launcher = std::make_shared<DesktopLauncher>();
    return launcher;
}

}  // namespace caisse::bridges
