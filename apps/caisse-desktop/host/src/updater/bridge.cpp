/*
 * Serves the page's updater calls as coroutines on the runtime. handle spawns answer, which has
 * serve pick the operation from a table and turns its outcome, an exception included, into a
 * resolve or a reject. check files a found update under a new rid, download puts the verified
 * package into that entry, and install takes it from there, so a separate install needs both
 * earlier calls. Coroutines share ownership of State, which therefore outlives the bridge while a
 * call is running. State's mutex guards the map and the counter, an Entry's mutex only its
 * package.
 */
#include "updater/bridge.hpp"

#include <cstdint>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "framework/args.hpp"
#include "updater/errors.hpp"

namespace caisse::updater {

namespace {

// One update found by a check. `update` is filled in before the entry enters the map and is read
// without a lock afterwards, so it must not change later. `package` may be replaced at any time
// and is touched only under `mutex`.
struct Entry {
    PendingUpdate update;
    std::mutex mutex;
    std::shared_ptr<const VerifiedPackage> package;  // after a download
};

}  // namespace

struct UpdaterBridge::State {
    ForceUpdateDeps deps;
    framework::EmitToWindow emit;
    std::mutex mutex;
    std::map<std::int64_t, std::shared_ptr<Entry>> pending;
    // Counts up under `mutex` and is never reset, so a rid is not reused for another update.
    std::int64_t next_rid = 1;

    // Returns a shared copy, so the caller can go on using the entry after the map's lock is gone.
    // Null for an unknown rid.
    std::shared_ptr<Entry> find(std::int64_t rid) {
        std::lock_guard lock(mutex);
        auto it = pending.find(rid);
        return it == pending.end() ? nullptr : it->second;
    }
};

namespace {

using State = UpdaterBridge::State;
using boost::asio::awaitable;

Result<Updater> make_updater(State& s) {
    return Updater::create(s.deps.runtime, s.deps.settings, s.deps.launcher, s.deps.executable);
}

// The page names a host event; every progress report goes there, to the
// window that asked.
DownloadCallbacks progress_to(State& s, const std::string& window, std::optional<std::string> channel) {
    // Without a channel, or without an emitter, the callbacks stay empty and the download reports
    // nothing.
    if (!channel || !s.emit) return {};
    auto emit = s.emit;
    // The lambda owns copies of the emitter, window and event name, so the callbacks do not depend
    // on the references passed in.
    auto send = [emit, window, name = *channel](Json payload) { emit(window, name, payload); };
    DownloadCallbacks c;
    c.on_start = [send](std::optional<std::uint64_t> length) {
        // An unknown length is sent as an explicit null, so the page finds `contentLength` in
        // every "Started" event.
        send({{"event", "Started"}, {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
    };
    c.on_chunk = [send](std::size_t n) { send({{"event", "Progress"}, {"data", {{"chunkLength", n}}}}); };
    c.on_finish = [send] { send({{"event", "Finished"}}); };
    return c;
}

struct Target {
    std::shared_ptr<Entry> entry;
    std::optional<std::string> channel;
};

// Reads `rid`, and `channel` where the operation reports progress. Arguments are checked before
// the lookup, so a malformed channel is reported even if the rid is unknown too. An absent or null
// channel means no progress events.
Result<Target> read_target(State& s, const framework::BridgeCall& call, bool with_channel) {
    std::string command = "updater." + call.operation;
    framework::ArgReader args(command, call.args);
    auto rid = args.integer("rid");
    if (!rid) return err(rid.error());
    Target t;
    if (with_channel) {
        const Json* channel = args.find("channel");
        if (channel && !channel->is_null()) {
            if (!channel->is_string()) return err(args.error("channel", "expected a string"));
            t.channel = channel->get<std::string>();
        }
    }
    t.entry = s.find(*rid);
    if (!t.entry) return err("no pending update has the resource id " + std::to_string(*rid));
    return t;
}

awaitable<Result<Json>> check(std::shared_ptr<State> s) {
    auto updater = make_updater(*s);
    if (!updater) co_return err(updater.error());
    auto found = co_await updater->check();
    if (!found) co_return err(found.error());
    // Three outcomes are nested here: a failed check, a check that found nothing (null for the
    // page), and an update.
    if (!*found) co_return Json(nullptr);
    const PendingUpdate& u = **found;
    Json answer = {{"version", u.version},
                   {"currentVersion", u.current_version},
                   {"body", u.notes ? Json(*u.notes) : Json(nullptr)},
                   {"date", u.date ? Json(*u.date) : Json(nullptr)}};
    auto entry = std::make_shared<Entry>();
    // Filled in before the entry is published below; from then on other calls can find it by its
    // rid.
    entry->update = **found;
    {
        std::lock_guard lock(s->mutex);
        // Taking the number and inserting the entry happen under one lock, so concurrent checks
        // get different rids. The block holds no co_await.
        std::int64_t rid = s->next_rid++;
        s->pending.emplace(rid, std::move(entry));
        answer["rid"] = rid;
    }
    co_return answer;
}

// Stores the package in the entry only after success, so a failed download leaves an earlier
// package in place. `updater` and `window` are references into the awaiting caller's coroutine,
// which keeps them alive until this one ends.
awaitable<Result<void>> download(std::shared_ptr<State> s, const Updater& updater, Target t,
                                 const std::string& window) {
    auto package = co_await updater.download(t.entry->update, progress_to(*s, window, t.channel));
    if (!package) co_return err(package.error());
    {
        // Locked only after the await: a std::mutex must be unlocked by the thread that locked it,
        // and a coroutine may resume on another one.
        std::lock_guard lock(t.entry->mutex);
        t.entry->package = std::make_shared<const VerifiedPackage>(std::move(*package));
    }
    co_return Result<void>{};
}

awaitable<Result<void>> install(const Updater& updater, const std::shared_ptr<Entry>& entry) {
    // This own reference keeps the bytes alive through the install even if a download replaces the
    // entry's package meanwhile.
    std::shared_ptr<const VerifiedPackage> package;
    {
        std::lock_guard lock(entry->mutex);
        package = entry->package;
    }
    if (!package) co_return err("the update has not been downloaded yet");
    auto installed = co_await updater.install(*package);
    if (!installed) co_return err(installed.error());
    {
        // Installed once; the bytes are of no further use.
        std::lock_guard lock(entry->mutex);
        // Compares pointers because a download may have finished during the install; its newer
        // package must stay.
        if (entry->package == package) entry->package.reset();
    }
    co_return Result<void>{};
}

// Gives the install flag back when the install did not happen, an exception included.
struct FreeUnlessInstalled {
    bool installed = false;
    ~FreeUnlessInstalled() {
        // Runs on early returns and exceptions alike. Only `installed`, set as the last step
        // before the answer, keeps the flag taken.
        if (!installed) UPDATE_RUNNING.exchange(false);
    }
};

// The target and the updater every operation on a pending update starts from.
struct Prepared {
    Target target;
    Updater updater;
};

Result<Prepared> prepare(State& s, const framework::BridgeCall& call, bool with_channel) {
    auto target = read_target(s, call, with_channel);
    if (!target) return err(target.error());
    auto updater = make_updater(s);
    if (!updater) return err(updater.error());
    return Prepared{std::move(*target), std::move(*updater)};
}

awaitable<Result<Json>> check_operation(std::shared_ptr<State> s, const framework::BridgeCall&) {
    co_return co_await check(s);
}

awaitable<Result<Json>> download_operation(std::shared_ptr<State> s, const framework::BridgeCall& call) {
    auto ready = prepare(*s, call, true);
    if (!ready) co_return err(ready.error());
    auto downloaded = co_await download(s, ready->updater, ready->target, call.window_label);
    if (!downloaded) co_return err(downloaded.error());
    co_return Json(nullptr);
}

// One install at a time, the forced update's included. Once one has
// replaced the application the flag stays taken: this process is stale and
// the page restarts it next.
awaitable<Result<Json>> install_after(std::shared_ptr<State> s, const framework::BridgeCall& call,
                                      bool download_first) {
    // Done before the flag is touched, so a call with bad arguments neither takes it nor blocks
    // another install.
    auto ready = prepare(*s, call, download_first);
    if (!ready) co_return err(ready.error());
    // The exchange tests and takes the flag in one atomic step, so of two simultaneous calls just
    // one gets through.
    if (UPDATE_RUNNING.exchange(true)) co_return err(kUpdateAlreadyRunning);
    // Must come after the exchange has won: a guard created earlier would, on refusal, release the
    // flag of the install that holds it.
    FreeUnlessInstalled flag;
    if (download_first) {
        // The flag is already held here, so other installs are refused during the download as
        // well.
        auto downloaded = co_await download(s, ready->updater, ready->target, call.window_label);
        if (!downloaded) co_return err(downloaded.error());
    }
    auto installed = co_await install(ready->updater, ready->target.entry);
    if (!installed) co_return err(installed.error());
    flag.installed = true;
    co_return Json(nullptr);
}

awaitable<Result<Json>> install_operation(std::shared_ptr<State> s, const framework::BridgeCall& call) {
    co_return co_await install_after(std::move(s), call, false);
}

awaitable<Result<Json>> download_and_install_operation(std::shared_ptr<State> s, const framework::BridgeCall& call) {
    co_return co_await install_after(std::move(s), call, true);
}

using Operation = awaitable<Result<Json>> (*)(std::shared_ptr<State>, const framework::BridgeCall&);
// The handlers share one signature to fit this table, which is why check_operation takes a call it
// does not use. The keys are views of string literals and stay valid for the whole run.
const std::map<std::string_view, Operation, std::less<>> kOperations = {
    {"check", check_operation},
    {"download", download_operation},
    {"install", install_operation},
    {"download_and_install", download_and_install_operation},
};

awaitable<Result<Json>> serve(std::shared_ptr<State> s, const framework::BridgeCall& call) {
    auto it = kOperations.find(call.operation);
    if (it == kOperations.end()) co_return err("the updater has no operation named " + call.operation);
    co_return co_await it->second(std::move(s), call);
}

// Takes the call by value: the coroutines below hold only references to it, and this frame
// outlives them.
awaitable<void> answer(std::shared_ptr<State> s, framework::BridgeCall call) {
    try {
        auto result = co_await serve(s, call);
        if (result) {
            call.respond.resolve(std::move(*result));
        } else {
            call.respond.reject(result.error());
        }
    } catch (const std::exception& e) {
        call.respond.reject(std::string("the updater failed: ") + e.what());
    }
}

}  // namespace

UpdaterBridge::UpdaterBridge(framework::Runtime& runtime, UpdaterSettings settings, framework::EmitToWindow emit,
                             InstallerLauncher& launcher, RestartFn restart, std::filesystem::path executable)
    : state_(std::make_shared<State>(
          ForceUpdateDeps{runtime, std::move(settings), launcher, std::move(restart), std::move(executable)},
          std::move(emit))) {}

UpdaterBridge::~UpdaterBridge() = default;

void UpdaterBridge::handle(framework::BridgeCall call) {
    // Every operation waits on the network or the disk: never on the caller's thread.
    state_->deps.runtime.spawn(answer(state_, std::move(call)));
}

// The reference points into State, so it must not be used after the bridge and its running calls
// are gone.
ForceUpdateDeps& UpdaterBridge::force_update_deps() { return state_->deps; }

}  // namespace caisse::updater
