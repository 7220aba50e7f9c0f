/*
 * Turns the JSON arguments of the printing commands into typed values, runs the blocking work on
 * the runtime's pool and hands the outcome back as a value or an error code. A print goes from
 * print_raw_command through decode_print_raw_args into print_raw, whose pool job calls
 * run_print_job to choose between a TCP connection and a system queue. A listing takes the same
 * route without arguments. While a command waits, a guard in its coroutine frame holds a copy of
 * the responder, so that a coroutine destroyed during the wait still answers.
 */
#include "commands/printer.hpp"

#include <limits>
#include <utility>

#include "commands/network_job.hpp"
#include "commands/printer_errors.hpp"
#include "framework/args.hpp"
#include "framework/log.hpp"

namespace caisse::printer {

namespace asio = boost::asio;

namespace {

constexpr const char* kCommand = "print_raw";

// The number is compared in its 64-bit type before it is narrowed, so 65536 is refused instead of
// wrapping to 0. A fractional type such as 9100.0 matches neither branch and is refused too; port
// 0 is accepted.
Result<std::uint16_t> decode_port(const framework::ArgReader& reader, const Json& target) {
    const char* why = "`port` must be an integer from 0 to 65535";
    auto it = target.find("port");
    if (it == target.end()) return err(reader.error("target", why));
    if (it->is_number_unsigned()) {
        auto u = it->get<std::uint64_t>();
        if (u > std::numeric_limits<std::uint16_t>::max()) return err(reader.error("target", why));
        return static_cast<std::uint16_t>(u);
    }
    // Unsigned values also count as integers for the JSON library, but they have returned above.
    // What gets here is stored signed, for example -1, which the lower bound refuses.
    if (it->is_number_integer()) {
        auto i = it->get<std::int64_t>();
        if (i < 0 || i > std::numeric_limits<std::uint16_t>::max()) return err(reader.error("target", why));
        return static_cast<std::uint16_t>(i);
    }
    return err(reader.error("target", why));
}

Result<std::string> decode_text(const framework::ArgReader& reader, const Json& target, const char* key) {
    auto it = target.find(key);
    if (it == target.end() || !it->is_string())
        return err(reader.error("target", std::string("`") + key + "` must be a string"));
    return it->get<std::string>();
}

// The first failure wins: with both host and port wrong, the host is the one reported. Keys that
// the chosen kind does not need are not looked at.
Result<PrintTarget> decode_target(const framework::ArgReader& reader) {
    auto object = reader.object("target");
    if (!object) return err(std::move(object).error());
    const Json& target = *object;

    auto kind = target.find("kind");
    if (kind != target.end() && kind->is_string()) {
        const auto& k = kind->get_ref<const std::string&>();
        if (k == "network") {
            auto host = decode_text(reader, target, "host");
            if (!host) return err(std::move(host).error());
            auto port = decode_port(reader, target);
            if (!port) return err(std::move(port).error());
            return PrintTarget{NetworkTarget{std::move(*host), *port}};
        }
        if (k == "system") {
            auto queue = decode_text(reader, target, "queue");
            if (!queue) return err(std::move(queue).error());
            return PrintTarget{SystemTarget{std::move(*queue)}};
        }
    }
    // Reached when `kind` is missing, is not a string, or is some other text; the comparison is
    // case-sensitive.
    return err(reader.error("target", "`kind` must be \"network\" or \"system\""));
}

// Holds no state, so calls made from several pool threads at once have nothing to share.
class UnsupportedPrintQueues final : public PrintQueues {
public:
    Result<std::vector<std::string>> list() override { return err(kPrinterSystemUnsupported); }
    Result<void> print(const std::string&, std::span<const std::uint8_t>) override {
        return err(kPrinterSystemUnsupported);
    }
};

}  // namespace

std::unique_ptr<PrintQueues> make_unsupported_print_queues() { return std::make_unique<UnsupportedPrintQueues>(); }

Result<PrintRawArgs> decode_print_raw_args(const Json& args) {
    framework::ArgReader reader(kCommand, args);
    auto target = decode_target(reader);
    if (!target) return err(std::move(target).error());
    auto bytes = reader.bytes("bytes");
    if (!bytes) return err(std::move(bytes).error());
    return PrintRawArgs{std::move(*target), std::move(*bytes)};
}

// The variant has two alternatives, so once SystemTarget is ruled out the target is a
// NetworkTarget. The network job runs with the default JobSettings.
Result<void> run_print_job(PrintQueues& queues, const PrintRawArgs& args) {
    if (const auto* system = std::get_if<SystemTarget>(&args.target)) return queues.print(system->queue, args.bytes);
    return network::send_to_network_printer(std::get<NetworkTarget>(args.target), args.bytes);
}

// g++ 12 may destroy twice an object with a destructor that is a temporary of
// a co_await expression. So the awaitables below are built in statements of
// their own, and the jobs handed to run_blocking capture only references: the
// print's target and bytes stay in this coroutine's frame, which lives until
// the job has completed.

asio::awaitable<Result<void>> print_raw(framework::Runtime& runtime, PrintQueues& queues, PrintRawArgs args) {
    // Exceptions from handing the job over and from waiting for it both land in the handler, which
    // logs and falls through to the fixed code below. An error the job returns as a Result is
    // passed on unchanged.
    try {
        auto job = [&queues, &args]() -> Result<void> { return run_print_job(queues, args); };
        auto done = runtime.run_blocking(job);
        co_return co_await std::move(done);
    } catch (...) {
        log_line("printer", "print job did not complete");
    }
    co_return err(kPrinterWriteFailed);
}

asio::awaitable<Result<std::vector<std::string>>> list_system_printers(framework::Runtime& runtime,
                                                                       PrintQueues& queues) {
    // An error returned by list() keeps its own code, such as the unsupported one; an exception is
    // what becomes the queue-unavailable code.
    try {
        auto done = runtime.run_blocking([&queues] { return queues.list(); });
        co_return co_await std::move(done);
    } catch (...) {
        log_line("printer", "queue listing did not complete");
    }
    co_return err(kPrinterQueueUnavailable);
}

namespace {

// Answers `code` when the call's coroutine is destroyed while it waits: the
// runtime shut down with the job still queued, or with its result still on
// its way back. On every path that returns, the caller answers instead.
class AnswerIfAbandoned {
public:
    // `code` is kept as a bare pointer, so it must outlive the guard, as the string constants in
    // printer_errors.hpp do.
    AnswerIfAbandoned(framework::Responder respond, const char* code) : respond_(std::move(respond)), code_(code) {}
    // Destructors are noexcept by default: an exception leaving this one would end the process,
    // hence the catch-all.
    ~AnswerIfAbandoned() {
        if (!armed_) return;
        try {
            respond_.reject(code_);
        } catch (...) {
            // Shutting down: nobody is left to tell.
        }
    }
    // A copy would reject the same call a second time on its own destruction.
    AnswerIfAbandoned(const AnswerIfAbandoned&) = delete;
    AnswerIfAbandoned& operator=(const AnswerIfAbandoned&) = delete;
    void disarm() { armed_ = false; }

private:
    framework::Responder respond_;
    const char* code_;
    bool armed_ = true;
};

}  // namespace

asio::awaitable<Result<Json>> print_raw_command(framework::Runtime& runtime, PrintQueues& queues,
                                                const framework::CommandCall& call) {
    auto args = decode_print_raw_args(call.args);
    if (!args) co_return err(args.error());
    // An awaitable does not run until it is awaited, so no printing starts here and the guard on
    // the next line is in place before the job is queued.
    auto printing = print_raw(runtime, queues, std::move(*args));
    AnswerIfAbandoned waiting(call.respond, kPrinterWriteFailed);
    auto result = co_await std::move(printing);
    // From here the returned value is the answer. A guard still armed at the end of the coroutine
    // would reject the call as well.
    waiting.disarm();
    if (!result) co_return err(result.error());
    co_return Json(nullptr);
}

asio::awaitable<Result<Json>> list_system_printers_command(framework::Runtime& runtime, PrintQueues& queues,
                                                           const framework::CommandCall& call) {
    auto listing = list_system_printers(runtime, queues);
    AnswerIfAbandoned waiting(call.respond, kPrinterQueueUnavailable);
    auto names = co_await std::move(listing);
    waiting.disarm();
    if (!names) co_return err(names.error());
    co_return Json(*names);
}

}  // namespace caisse::printer
