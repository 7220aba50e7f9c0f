#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/json.hpp"
#include "framework/result.hpp"
#include "lan_display/frame_queue.hpp"

namespace caisse::lan_display {

using SteadyTime = std::chrono::steady_clock::time_point;

// Limits fixed when the hub is created. The durations are settings so tests
// can run the same code paths in milliseconds; the defaults are production.
struct LanLimits {
    std::size_t max_connections = 16;
    std::size_t max_displays = 8;
    std::size_t queue_capacity = 16;
    std::chrono::milliseconds header_timeout{5000};
    std::chrono::milliseconds plain_lifetime{10000};
    std::chrono::milliseconds ping_interval{15000};
};

// Fills the span with bytes from the system random source; false on failure.
using RandomSource = std::function<bool(std::span<std::uint8_t>)>;

// The clocks and the random source the hub reads; injectable for tests.
struct LanEnvironment {
    std::function<SteadyTime()> monotonic_now;
    std::function<std::uint64_t()> wall_ms;
    RandomSource random;
};

// getrandom(2), retried on interruption.
bool system_random(std::span<std::uint8_t> out);
// Wall clock in whole milliseconds since the Unix epoch; 0 before the epoch.
std::uint64_t now_epoch_ms();
LanEnvironment system_environment();

// What the till is told about one display.
struct LanDisplayClient {
    std::string id;
    std::uint64_t since_ms = 0;
    bool operator==(const LanDisplayClient&) const = default;
};

struct ClientsEvent {
    std::vector<LanDisplayClient> clients;
};
struct ToTillEvent {
    std::string client;
    std::string body;
};
using LanEvent = std::variant<ClientsEvent, ToTillEvent>;

inline constexpr std::string_view clients_event_name = "customer-display:lan-clients";
inline constexpr std::string_view to_till_event_name = "customer-display:lan-to-till";

std::string_view lan_event_name(const LanEvent& e);
OrderedJson lan_event_payload(const LanEvent& e);
OrderedJson client_list_json(const std::vector<LanDisplayClient>& clients);

struct LanClient {
    std::string id;
    FrameSender queue;
    std::uint64_t serial = 0;
    std::uint64_t since_ms = 0;
};

struct LanHubState {
    std::vector<LanClient> clients;
    std::optional<std::string> secret;
    std::optional<std::string> pairing_code;
    SteadyTime pairing_expiry{};
    std::uint64_t pairing_expires_at_ms = 0;
    std::uint32_t failed_attempts = 0;
    std::optional<SteadyTime> cooldown_until;
    std::uint64_t next_serial = 0;
};

struct LanPairing {
    std::string code;
    std::uint64_t expires_at_ms = 0;
};

struct Registration {
    FrameReceiver frames;
    std::uint64_t serial = 0;
    std::string id;
};

// Display key check and registration under one hold of the lock.
enum class StreamRefusal { bad_key, full };

// Builds the bytes of one server-sent event: "data:" frame "\n\n".
Frame make_event_frame(std::string_view frame);

// A made-up client id: "s" and 12 lower-case hex digits of random bytes, or
// "s" and the serial counter when the random source fails.
std::string make_client_id(const LanHubState& state, const RandomSource& random);

// The state shared by the commands, the accept loop and every connection.
// The lock is held only for short sections that never wait; `notify` is
// always called after it has been released.
class LanHub {
public:
    using Notify = std::function<bool(const LanEvent&)>;

    LanHub(LanLimits limits, LanEnvironment env, Notify notify);
    LanHub(const LanHub&) = delete;
    LanHub& operator=(const LanHub&) = delete;

    const LanLimits& limits() const { return limits_; }
    const LanEnvironment& env() const { return env_; }
    bool notify(const LanEvent& e) const;

    // Display key.
    bool key_matches(std::string_view candidate);
    // False once the hub is closed: a stopping server holds no key.
    bool has_secret();
    void set_secret(std::string key);
    void close_hub();

    // Registry.
    std::optional<Registration> register_client(std::string id);
    std::variant<Registration, StreamRefusal> open_stream(std::string_view key, std::optional<std::string> id);
    void unregister_client(std::uint64_t serial);
    std::vector<LanDisplayClient> client_list();
    std::size_t display_count();
    void broadcast_frame(const Frame& frame);

    // Pairing.
    Result<LanPairing> open_pairing();
    void close_pairing();
    std::optional<std::string> try_pair(std::string_view code);
    // The open pairing's wall-clock expiry; clears an expired code.
    std::optional<std::uint64_t> pairing_status();

    // Runs f on the state under the lock (tests and read-only probes).
    template <class F>
    auto with_state(F&& f) {
        std::lock_guard lock(mutex_);
        return f(state_);
    }

private:
    struct PendingList {
        std::vector<LanDisplayClient> clients;
        std::uint64_t version = 0;
    };
    std::optional<Registration> register_locked(std::string id, std::vector<LanClient>& removed);
    // The registry as it is now, numbered; called with the state lock held.
    PendingList pending_list_locked();
    // Emits a clients list unless a newer one has already gone out. Lists are
    // made under the state lock but sent after it, from several threads; a
    // list that lost that race would otherwise overwrite a newer one.
    void emit_clients(PendingList list);

    const LanLimits limits_;
    const LanEnvironment env_;
    const Notify notify_;
    std::mutex mutex_;
    LanHubState state_;
    std::uint64_t list_version_ = 0;  // under mutex_
    std::mutex emit_mutex_;
    std::uint64_t emitted_version_ = 0;  // under emit_mutex_
};

}  // namespace caisse::lan_display
