/*
 * Keeps the display registry, the display key and the pairing state behind one mutex, and reports
 * registry changes to the notifier. Methods that change the registry share a pattern: under the
 * lock they edit the state, move removed entries into a local and take a numbered client list;
 * after unlocking they destroy those entries, which closes their queues, and then emit the list.
 * Serials, not ids, tie a stream to its entry. The pairing methods only lock and pass the state
 * and clocks to the pairing functions.
 */
#include "lan_display/hub.hpp"

#include <sodium.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "lan_display/pairing.hpp"

namespace caisse::lan_display {

// getrandom may return fewer bytes than asked, so the loop resumes at `done` until the span is
// full. An empty span succeeds without a call; after a false return the span may be partly filled.
bool system_random(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::uint64_t now_epoch_ms() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // Without the clamp a count of -1 would wrap to 18446744073709551615 in the unsigned type.
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

LanEnvironment system_environment() {
    return LanEnvironment{[] { return std::chrono::steady_clock::now(); }, [] { return now_epoch_ms(); },
                          [](std::span<std::uint8_t> b) { return system_random(b); }};
}

std::string_view lan_event_name(const LanEvent& e) {
    return std::holds_alternative<ClientsEvent>(e) ? clients_event_name : to_till_event_name;
}

OrderedJson client_list_json(const std::vector<LanDisplayClient>& clients) {
    OrderedJson list = OrderedJson::array();
    for (const auto& c : clients) {
        OrderedJson entry = OrderedJson::object();
        entry["id"] = c.id;
        entry["sinceMs"] = c.since_ms;
        list.push_back(std::move(entry));
    }
    return list;
}

OrderedJson lan_event_payload(const LanEvent& e) {
    OrderedJson payload = OrderedJson::object();
    if (const auto* c = std::get_if<ClientsEvent>(&e)) {
        payload["clients"] = client_list_json(c->clients);
    } else {
        const auto& t = std::get<ToTillEvent>(e);
        payload["client"] = t.client;
        payload["body"] = t.body;
    }
    return payload;
}

Frame make_event_frame(std::string_view frame) {
    std::string bytes;
    // Seven extra bytes: five for "data:" and two for the line feeds that end the event. The
    // result is an immutable shared string, so queues can hold the same bytes.
    bytes.reserve(frame.size() + 7);
    bytes.append("data:").append(frame).append("\n\n");
    return std::make_shared<const std::string>(std::move(bytes));
}

// Reads next_serial, so open_stream calls it with the state lock held. Each random byte gives two
// digits, high half first: 0xa7 becomes "a7".
std::string make_client_id(const LanHubState& state, const RandomSource& random) {
    std::array<std::uint8_t, 6> b{};
    if (!random || !random(b)) {
        std::string id = "s";
        // next_serial is the last serial handed out. If it is 4 the id is "s4", and the
        // registration that follows gets serial 5.
        id += std::to_string(state.next_serial);
        return id;
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string id = "s";
    for (auto byte : b) {
        id.push_back(hex[byte >> 4]);
        id.push_back(hex[byte & 0x0f]);
    }
    return id;
}

namespace {
std::vector<LanDisplayClient> list_of(const LanHubState& s) {
    std::vector<LanDisplayClient> out;
    out.reserve(s.clients.size());
    for (const auto& c : s.clients) out.push_back({c.id, c.since_ms});
    return out;
}

void wipe_secret(std::optional<std::string>& s) {
    // Zeroed before the reset, because freeing a string leaves its bytes in memory.
    if (s && !s->empty()) sodium_memzero(s->data(), s->size());
    s.reset();
}
}  // namespace

LanHub::LanHub(LanLimits limits, LanEnvironment env, Notify notify)
    : limits_(limits), env_(std::move(env)), notify_(std::move(notify)) {}

bool LanHub::notify(const LanEvent& e) const { return notify_ ? notify_(e) : false; }

// Numbering happens under the same lock as the change, so a higher version means a later registry.
// The first list is 1, above the initial emitted_version_ of 0.
LanHub::PendingList LanHub::pending_list_locked() { return {list_of(state_), ++list_version_}; }

// emit_mutex_ stays held through notify, so lists go out one at a time, and the notifier must not
// change the registry from inside its call. If list 6 went out first, list 5 is discarded here.
void LanHub::emit_clients(PendingList list) {
    std::lock_guard lock(emit_mutex_);
    if (list.version <= emitted_version_) return;
    emitted_version_ = list.version;
    notify(ClientsEvent{std::move(list.clients)});
}

bool LanHub::key_matches(std::string_view candidate) {
    std::lock_guard lock(mutex_);
    return state_.secret && constant_time_equal(*state_.secret, candidate);
}

bool LanHub::has_secret() {
    std::lock_guard lock(mutex_);
    return state_.secret.has_value();
}

void LanHub::set_secret(std::string key) {
    std::vector<LanClient> dropped;
    PendingList list;
    {
        std::lock_guard lock(mutex_);
        // Setting the same key again keeps the displays connected; only a different key drops
        // them.
        if (state_.secret && constant_time_equal(*state_.secret, key)) {
            sodium_memzero(key.data(), key.size());
            return;
        }
        wipe_secret(state_.secret);
        state_.secret = std::move(key);
        // These displays were admitted with the old key, so they go with it. The swap empties the
        // registry under the lock but leaves the entries to be destroyed after it.
        dropped.swap(state_.clients);
        if (!dropped.empty()) list = pending_list_locked();
    }
    // Dropping the entries closes their queues, which ends their streams.
    if (!dropped.empty()) {
        dropped.clear();
        emit_clients(std::move(list));
    }
}

// The hub can be used again: until set_secret supplies a new key, open_stream answers bad_key.
void LanHub::close_hub() {
    std::vector<LanClient> dropped;
    PendingList list;
    {
        std::lock_guard lock(mutex_);
        wipe_secret(state_.secret);
        close_pairing_locked(state_);
        dropped.swap(state_.clients);
        if (!dropped.empty()) list = pending_list_locked();
    }
    if (!dropped.empty()) {
        dropped.clear();
        emit_clients(std::move(list));
    }
}

// Entries with the same id leave before the limit is checked, so a reconnecting display isn't
// refused because of its own old entry. With 8 of 8 places taken, a known id leaves 7 and fits; a
// new id gets nullopt, and then nothing was removed.
std::optional<Registration> LanHub::register_locked(std::string id, std::vector<LanClient>& removed) {
    auto& clients = state_.clients;
    for (auto it = clients.begin(); it != clients.end();) {
        if (it->id == id) {
            removed.push_back(std::move(*it));
            it = clients.erase(it);
        } else {
            ++it;
        }
    }
    if (clients.size() >= limits_.max_displays) return std::nullopt;
    auto [sender, receiver] = make_frame_queue(limits_.queue_capacity);
    // A new serial for each registration tells a replacement apart from the older entry with the
    // same id.
    std::uint64_t serial = ++state_.next_serial;
    std::uint64_t since = env_.wall_ms ? env_.wall_ms() : now_epoch_ms();
    clients.push_back(LanClient{id, std::move(sender), serial, since});
    return Registration{std::move(receiver), serial, std::move(id)};
}

std::optional<Registration> LanHub::register_client(std::string id) {
    std::vector<LanClient> removed;
    std::optional<Registration> reg;
    PendingList list;
    {
        std::lock_guard lock(mutex_);
        reg = register_locked(std::move(id), removed);
        if (reg) list = pending_list_locked();
    }
    removed.clear();
    if (reg) emit_clients(std::move(list));
    return reg;
}

std::variant<Registration, StreamRefusal> LanHub::open_stream(std::string_view key, std::optional<std::string> id) {
    std::vector<LanClient> removed;
    std::optional<Registration> reg;
    PendingList list;
    {
        std::lock_guard lock(mutex_);
        // Checked under the same lock hold as the registration, so set_secret cannot run in
        // between and leave a display registered under a replaced key.
        if (!state_.secret || !constant_time_equal(*state_.secret, key)) return StreamRefusal::bad_key;
        if (!id) id = make_client_id(state_, env_.random);
        reg = register_locked(std::move(*id), removed);
        if (reg) list = pending_list_locked();
    }
    removed.clear();
    if (!reg) return StreamRefusal::full;
    emit_clients(std::move(list));
    return std::move(*reg);
}

// Looks up by serial because the id may already belong to a newer stream. If serial 3 was replaced
// by serial 7, the old stream's call with 3 finds nothing and emits nothing.
void LanHub::unregister_client(std::uint64_t serial) {
    std::optional<LanClient> removed;
    PendingList list;
    {
        std::lock_guard lock(mutex_);
        auto& clients = state_.clients;
        auto it = std::find_if(clients.begin(), clients.end(), [&](const LanClient& c) { return c.serial == serial; });
        if (it == clients.end()) return;
        removed.emplace(std::move(*it));
        clients.erase(it);
        list = pending_list_locked();
    }
    removed.reset();
    emit_clients(std::move(list));
}

std::vector<LanDisplayClient> LanHub::client_list() {
    std::lock_guard lock(mutex_);
    return list_of(state_);
}

std::size_t LanHub::display_count() {
    std::lock_guard lock(mutex_);
    return state_.clients.size();
}

void LanHub::broadcast_frame(const Frame& frame) {
    std::vector<LanClient> dropped;
    PendingList list;
    {
        std::lock_guard lock(mutex_);
        auto& clients = state_.clients;
        for (auto it = clients.begin(); it != clients.end();) {
            if (it->queue.offer(frame) == FrameSender::Offer::taken) {
                ++it;
            } else {
                // A display that is not keeping up is dropped, never waited for.
                dropped.push_back(std::move(*it));
                // erase returns the next entry, so the loop must not advance here or it would skip
                // one display.
                it = clients.erase(it);
            }
        }
        if (!dropped.empty()) list = pending_list_locked();
    }
    if (!dropped.empty()) {
        dropped.clear();
        emit_clients(std::move(list));
    }
}

Result<LanPairing> LanHub::open_pairing() {
    std::lock_guard lock(mutex_);
    // The environment's functions are called unchecked, so they must be set. try_pair and
    // pairing_status are handed only the monotonic clock, which wall-clock adjustments don't move.
    return open_pairing_locked(state_, env_.monotonic_now(), env_.wall_ms(), env_.random);
}

void LanHub::close_pairing() {
    std::lock_guard lock(mutex_);
    close_pairing_locked(state_);
}

std::optional<std::string> LanHub::try_pair(std::string_view code) {
    std::lock_guard lock(mutex_);
    return try_pair_locked(state_, env_.monotonic_now(), code);
}

std::optional<std::uint64_t> LanHub::pairing_status() {
    std::lock_guard lock(mutex_);
    return pairing_status_locked(state_, env_.monotonic_now());
}

}  // namespace caisse::lan_display
