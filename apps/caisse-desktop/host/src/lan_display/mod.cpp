/*
 * Starts and stops the LAN display server and maps named commands onto it. LanDisplay keeps one
 * hub across restarts, plus a slot under slot_mutex_ with the running accept loop, a cancelled one
 * and a generation counter. start() does its waiting and binding without that mutex, then
 * publishes the server only if the generation hasn't moved; stop() only cancels, leaving the old
 * loop for the next start() to await. The command functions decode arguments, accept only the
 * "main" window and return JSON.
 */
#include "lan_display/mod.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sodium.h>

#include <stdexcept>

#include "framework/args.hpp"
#include "lan_display/assets.hpp"
#include "lan_display/errors.hpp"
#include "lan_display/server.hpp"

namespace caisse::lan_display {

namespace {

Json to_json(const OrderedJson& o) { return Json::parse(o.dump()); }

// Fills only the functions left unset, so a caller can replace one clock and keep the system's
// other sources. The hub's pairing calls rely on all three being present.
LanEnvironment complete(LanEnvironment env) {
    auto sys = system_environment();
    if (!env.monotonic_now) env.monotonic_now = std::move(sys.monotonic_now);
    if (!env.wall_ms) env.wall_ms = std::move(sys.wall_ms);
    if (!env.random) env.random = std::move(sys.random);
    return env;
}

// Closes the descriptor on every return path of local_lan_ip. Copying is disabled because two
// owners would close the same number twice; a negative value is held but never closed.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

void wipe(std::string& s) {
    if (!s.empty()) sodium_memzero(s.data(), s.size());
}

}  // namespace

// Unset port, ip and pairing are written as null rather than left out, so the object has the same
// keys whether or not the server runs.
OrderedJson lan_status_json(const LanDisplayStatus& s) {
    OrderedJson o = OrderedJson::object();
    o["running"] = s.running;
    o["port"] = s.port ? OrderedJson(*s.port) : OrderedJson(nullptr);
    o["ip"] = s.ip ? OrderedJson(*s.ip) : OrderedJson(nullptr);
    o["ipIsPrivate"] = s.ip ? s.ip_is_private : false;
    o["clients"] = client_list_json(s.clients);
    if (s.pairing_expires_at_ms) {
        OrderedJson p = OrderedJson::object();
        p["expiresAtMs"] = *s.pairing_expires_at_ms;
        o["pairing"] = std::move(p);
    } else {
        o["pairing"] = nullptr;
    }
    return o;
}

OrderedJson lan_pairing_json(const LanPairing& p) {
    OrderedJson o = OrderedJson::object();
    o["code"] = p.code;
    o["expiresAtMs"] = p.expires_at_ms;
    return o;
}

LanAddress classify_lan_address(std::uint32_t ip) {
    const unsigned a = (ip >> 24) & 0xff, b = (ip >> 16) & 0xff, c = (ip >> 8) & 0xff, d = ip & 0xff;
    if (ip == 0 || a == 127) return {};
    bool priv = a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) || (a == 169 && b == 254);
    return {std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d), priv};
}

// Finds which local address the kernel would use to reach route_probe, by connecting a datagram
// socket and reading back its own end. Any failing step gives an empty address, for instance when
// there is no route.
LanAddress local_lan_ip(const std::string& route_probe) {
    sockaddr_in probe{};
    probe.sin_family = AF_INET;
    probe.sin_port = htons(80);
    if (::inet_pton(AF_INET, route_probe.c_str(), &probe.sin_addr) != 1) return {};
    Fd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return {};
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return {};
    // Connecting a datagram socket only picks the route; nothing is sent.
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&probe), sizeof probe) != 0) return {};
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET)
        return {};
    return classify_lan_address(ntohl(local.sin_addr.s_addr));
}

Result<void> require_main_window(std::string_view caller) {
    if (caller != "main") return err(kLanNotMainWindow);
    return {};
}

// Accepts 32 to 128 characters of letters, digits, '-', '_' and '='. A key of 64 hex digits
// passes; one containing '+' or '/' doesn't.
bool is_valid_display_key(std::string_view key) {
    if (key.size() < 32 || key.size() > 128) return false;
    for (char c : key) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                  c == '=';
        if (!ok) return false;
    }
    return true;
}

Result<StartArgs> decode_start_args(const Json& args) {
    framework::ArgReader r("lan_display_start", args);
    auto secret = r.string("secret");
    if (!secret) return err(std::move(secret).error());
    auto port = r.optional_integer("port");
    if (!port) return err(std::move(port).error());
    StartArgs out{std::move(*secret), default_lan_port};
    if (*port) {
        // Checked before the cast, which would turn 65536 into 0. Port 0 itself is accepted and
        // lets the system choose; start() then records the port it got.
        if (**port < 0 || **port > 65535) return err(r.error("port", "expected an integer 0 to 65535"));
        out.port = static_cast<std::uint16_t>(**port);
    }
    return out;
}

// ---- LanDisplay ----

LanDisplay::LanDisplay(LanDeps deps) : deps_(std::move(deps)) {
    deps_.settings.environment = complete(std::move(deps_.settings.environment));
}

// Cancels the accept loop and closes the hub but doesn't wait for the loop to end.
LanDisplay::~LanDisplay() { stop(); }

std::shared_ptr<LanHub> LanDisplay::make_hub() {
    // Captures a copy of emit rather than `this`, since connections share the hub and may hold it
    // longer than this object lives. A standard exception from emit becomes false instead of
    // spreading into the hub's callers.
    auto notify = [emit = deps_.emit](const LanEvent& e) -> bool {
        if (!emit) return false;
        try {
            emit("main", std::string(lan_event_name(e)), to_json(lan_event_payload(e)));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    return std::make_shared<LanHub>(deps_.settings.limits, deps_.settings.environment, std::move(notify));
}

boost::asio::awaitable<Result<LanDisplayStatus>> LanDisplay::start(std::string secret, std::uint16_t port) {
    // Lets one start() run at a time across its suspension points. slot_mutex_ can't do that job:
    // it would block stop() during the wait, and the coroutine might resume on another thread.
    auto start_guard = co_await start_lock_.lock();

    std::shared_ptr<LanHub> hub;
    std::shared_ptr<AcceptLoop> retired;
    std::uint64_t generation = 0;
    bool already_running = false;
    {
        std::lock_guard lock(slot_mutex_);
        if (!slot_.hub) slot_.hub = make_hub();
        hub = slot_.hub;
        if (slot_.running) {
            // A running server keeps its port; only the key may change.
            hub->set_secret(secret);
            already_running = true;
        } else {
            retired = std::move(slot_.retired_task);
            slot_.retired_task.reset();
            // Remembered so that a stop() arriving during the steps done without the mutex can be
            // noticed before the server is published.
            generation = slot_.generation;
        }
    }
    if (already_running) {
        wipe(secret);
        // status() locks slot_mutex_ itself, so it is called only after the block above has ended.
        start_guard.release();
        co_return status();
    }

    // The cancelled loop must have closed its socket before this port is bound again.
    if (retired) co_await retired->wait_ended();
    retired.reset();

    boost::system::error_code ec;
    auto address = boost::asio::ip::make_address(deps_.settings.bind_address, ec);
    if (ec) {
        wipe(secret);
        co_return err(kLanBindFailed);
    }
    auto acceptor = bind_listener(deps_.runtime.io(), address, port);
    if (!acceptor) {
        wipe(secret);
        co_return err(kLanBindFailed);
    }
    // Runs with slot_mutex_ free and before the generation is compared, so a stop() made from this
    // hook is noticed below.
    if (deps_.settings.after_bind) deps_.settings.after_bind();

    // Loaded outside the mutex, then shared as const so connections can read the assets without
    // locking.
    auto assets = std::make_shared<const DisplayAssets>(load_display_assets(deps_.assets, deps_.page_policy));

    bool stopped_meanwhile = false;
    bool address_failed = false;
    {
        std::lock_guard lock(slot_mutex_);
        // If 4 was remembered and stop() made it 5, this start gives up. The key isn't handed to
        // the hub, the new socket is closed, and the caller gets the current status, not an error.
        if (slot_.generation != generation) {
            stopped_meanwhile = true;
        } else {
            LanServerContext ctx{hub, assets};
            // The key is in place before the accept loop starts, so the first connection already
            // finds it.
            hub->set_secret(secret);
            // Read before the acceptor is moved into the loop. With port 0 this is where the
            // chosen number becomes known.
            auto local = acceptor->local_endpoint(ec);
            if (ec) {
                // Takes back the key set just above, since no server will run with it.
                hub->close_hub();
                address_failed = true;
            } else {
                auto task = AcceptLoop::start(deps_.runtime.io(), std::move(*acceptor), std::move(ctx));
                slot_.running = LanServerSlot::Running{std::move(task), local.port()};
            }
        }
    }
    wipe(secret);
    if (stopped_meanwhile || address_failed) {
        boost::system::error_code ignored;
        // On these two paths the acceptor was never moved, so it still holds the port. It is
        // closed before start_guard is released, letting a waiting start() bind the same port.
        acceptor->close(ignored);
    }
    start_guard.release();
    if (address_failed) co_return err(kLanBindFailed);
    co_return status();
}

void LanDisplay::stop() {
    std::lock_guard lock(slot_mutex_);
    // Counts up even when nothing runs, because a start() may be between its two locked sections
    // and must not publish afterwards.
    ++slot_.generation;
    if (slot_.running) {
        auto task = std::move(slot_.running->task);
        slot_.running.reset();
        task->cancel();
        // An earlier retired task is no longer awaited.
        slot_.retired_task = std::move(task);
    }
    // Wipes the key and drops the displays, but the hub object stays in the slot for the next
    // start().
    if (slot_.hub) slot_.hub->close_hub();
}

// Null while stopped, although the slot still keeps its hub. The returned pointer keeps the hub
// alive if stop() follows; it is then a closed hub with no displays.
std::shared_ptr<LanHub> LanDisplay::running_hub() {
    std::lock_guard lock(slot_mutex_);
    return slot_.running ? slot_.hub : nullptr;
}

// Copies what it needs from the slot, then probes the address and asks the hub without
// slot_mutex_, so the client list may be slightly newer than `running`. The address is looked up
// on each call, also when stopped.
LanDisplayStatus LanDisplay::status() {
    LanDisplayStatus s;
    std::shared_ptr<LanHub> hub;
    {
        std::lock_guard lock(slot_mutex_);
        if (slot_.running) {
            s.running = true;
            s.port = slot_.running->port;
            hub = slot_.hub;
        }
    }
    auto address = local_lan_ip(deps_.settings.route_probe);
    s.ip = std::move(address.ip);
    s.ip_is_private = address.is_private;
    if (hub) {
        s.clients = hub->client_list();
        s.pairing_expires_at_ms = hub->pairing_status();
    }
    return s;
}

Result<LanPairing> LanDisplay::open_pairing() {
    auto hub = running_hub();
    if (!hub) return err(kLanNotRunning);
    return hub->open_pairing();
}

void LanDisplay::close_pairing() {
    if (auto hub = running_hub()) hub->close_pairing();
}

Result<void> LanDisplay::broadcast(std::string_view frame) {
    auto hub = running_hub();
    if (!hub) return {};  // nothing runs: the frame is dropped unchecked
    // The limit applies to the caller's frame, before make_event_frame adds its seven bytes.
    if (frame.size() > max_frame_bytes) return err(kLanFrameTooLarge);
    // A line break would end the "data:" line early, and the rest of the frame would be read as
    // separate event-stream lines.
    if (frame.find_first_of("\r\n") != std::string_view::npos) return err(kLanFrameHasLineBreak);
    hub->broadcast_frame(make_event_frame(frame));
    return {};
}

// ---- commands ----

namespace {
constexpr std::string_view command_names[] = {
    "lan_display_start",        "lan_display_stop",          "lan_display_status",
    "lan_display_open_pairing", "lan_display_close_pairing", "lan_display_broadcast",
};
}

bool is_lan_display_command(std::string_view name) {
    for (auto n : command_names)
        if (n == name) return true;
    return false;
}

// Arguments are decoded before the window is checked, so a malformed call from another window gets
// the argument error. The key's form is checked only after the window passes.
boost::asio::awaitable<Result<Json>> lan_display_start(LanDisplay& display, const std::string& caller,
                                                       const Json& args) {
    auto decoded = decode_start_args(args);
    if (!decoded) co_return err(std::move(decoded).error());
    if (auto w = require_main_window(caller); !w) co_return err(w.error());
    auto& a = *decoded;
    if (!is_valid_display_key(a.secret)) {
        wipe(a.secret);
        co_return err(kLanBadSecret);
    }
    auto status = co_await display.start(std::move(a.secret), a.port);
    if (!status) co_return err(std::move(status).error());
    co_return to_json(lan_status_json(*status));
}

Result<Json> run_inline_lan_command(LanDisplay& display, std::string_view name, const std::string& caller,
                                    const Json& args) {
    // Handled ahead of the shared window check to keep the order used by lan_display_start: a
    // missing frame is reported before a wrong window. The other inline commands don't read args.
    if (name == "lan_display_broadcast") {
        framework::ArgReader r("lan_display_broadcast", args);
        auto frame = r.string("frame");
        if (!frame) return err(std::move(frame).error());
        if (auto w = require_main_window(caller); !w) return err(w.error());
        auto sent = display.broadcast(*frame);
        if (!sent) return err(sent.error());
        return Json(nullptr);
    }
    if (auto w = require_main_window(caller); !w) {
        // A name that doesn't belong here throws from any window, as at the end of the function.
        // Only real inline commands get the window error; lan_display_start is a coroutine and has
        // its own entry point.
        if (!is_lan_display_command(name) || name == "lan_display_start")
            throw std::invalid_argument("not an inline LAN display command");
        return err(w.error());
    }
    if (name == "lan_display_stop") {
        display.stop();
        return Json(nullptr);
    }
    if (name == "lan_display_status") return to_json(lan_status_json(display.status()));
    if (name == "lan_display_open_pairing") {
        auto p = display.open_pairing();
        if (!p) return err(p.error());
        return to_json(lan_pairing_json(*p));
    }
    if (name == "lan_display_close_pairing") {
        display.close_pairing();
        return Json(nullptr);
    }
    throw std::invalid_argument("not an inline LAN display command");
}

void stop_lan_server(LanDisplay& display) { display.stop(); }

std::shared_ptr<LanHub> running_lan_server(LanDisplay& display) { return display.running_hub(); }

}  // namespace caisse::lan_display
