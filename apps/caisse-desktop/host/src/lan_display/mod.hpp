#pragma once

#include <utility>

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/assets.hpp"
#include "framework/csp.hpp"
#include "framework/events.hpp"
#include "framework/json.hpp"
#include "framework/result.hpp"
#include "framework/runtime.hpp"
#include "lan_display/async.hpp"
#include "lan_display/hub.hpp"

namespace caisse::lan_display {

class AcceptLoop;

inline constexpr std::uint16_t default_lan_port = 47815;
inline constexpr std::size_t max_frame_bytes = 524288;

// Knobs beyond the production defaults, for tests and benchmarks.
struct LanSettings {
    LanLimits limits{};
    // Empty members fall back to the system clocks and getrandom.
    LanEnvironment environment{};
    std::string bind_address = "0.0.0.0";
    // The UDP socket of local_lan_ip is connected (never written) to this
    // public address, only to learn which local address routes outwards.
    std::string route_probe = "8.8.8.8";
    // Runs after a start has bound its socket and before it checks for a stop
    // that came in meanwhile; lets tests land a stop in that window.
    std::function<void()> after_bind;
};

struct LanDeps {
    framework::Runtime& runtime;
    framework::EmitToWindow emit;          // host events to a window label ("main")
    const framework::AssetSource& assets;  // embedded files: lookup(key), keys()
    // Fills the page's nonce placeholders and gives the Content-Security-Policy header
    std::function<framework::ServedPage(std::string_view key, std::string html)> page_policy;
    LanSettings settings{};
};

struct LanServerSlot {
    struct Running {
        std::shared_ptr<AcceptLoop> task;
        std::uint16_t port = 0;
    };
    std::optional<Running> running;
    std::shared_ptr<LanHub> hub;  // created by the first start, kept for the process
    std::shared_ptr<AcceptLoop> retired_task;
    std::uint64_t generation = 0;
};

struct LanDisplayStatus {
    bool running = false;
    std::optional<std::uint16_t> port;
    std::optional<std::string> ip;
    bool ip_is_private = false;
    std::vector<LanDisplayClient> clients;
    std::optional<std::uint64_t> pairing_expires_at_ms;
};

// Keys in the order the till expects: running, port, ip, ipIsPrivate, clients, pairing.
OrderedJson lan_status_json(const LanDisplayStatus& status);
OrderedJson lan_pairing_json(const LanPairing& pairing);

struct LanAddress {
    std::optional<std::string> ip;
    bool is_private = false;
};
// Loopback and unspecified give no address; 10/8, 172.16/12, 192.168/16 and
// link-local 169.254/16 are private.
LanAddress classify_lan_address(std::uint32_t host_order_ipv4);
LanAddress local_lan_ip(const std::string& route_probe);

Result<void> require_main_window(std::string_view caller);
// 32 to 128 bytes of A-Z, a-z, 0-9, "-", "_", "=".
bool is_valid_display_key(std::string_view key);

struct StartArgs {
    std::string secret;
    std::uint16_t port = default_lan_port;
};
Result<StartArgs> decode_start_args(const Json& args);

// The host's one LAN display state: the server slot and the start lock.
// Locks nest only as start lock, then slot lock, then hub state lock.
class LanDisplay {
public:
    explicit LanDisplay(LanDeps deps);
    ~LanDisplay();
    LanDisplay(const LanDisplay&) = delete;
    LanDisplay& operator=(const LanDisplay&) = delete;

    boost::asio::awaitable<Result<LanDisplayStatus>> start(std::string secret, std::uint16_t port);
    void stop();
    LanDisplayStatus status();
    // A reference to the hub while a server runs.
    std::shared_ptr<LanHub> running_hub();

    Result<LanPairing> open_pairing();
    void close_pairing();
    Result<void> broadcast(std::string_view frame);

private:
    std::shared_ptr<LanHub> make_hub();

    LanDeps deps_;
    std::mutex slot_mutex_;
    LanServerSlot slot_;
    AsyncMutex start_lock_;
};

// The six commands. `caller` is the calling window's label (taken by the host).
bool is_lan_display_command(std::string_view name);  // the six names, exact
boost::asio::awaitable<Result<Json>> lan_display_start(LanDisplay&, const std::string& caller,
                                                       const Json& args);  // task
Result<Json> run_inline_lan_command(LanDisplay&, std::string_view name, const std::string& caller,
                                    const Json& args);  // the five inline ones
void stop_lan_server(LanDisplay&);
std::shared_ptr<LanHub> running_lan_server(LanDisplay&);

}  // namespace caisse::lan_display
