#pragma once

// Raw receipt printing: the `print_raw` and `list_system_printers` commands.
// The bytes are already ESC/POS-encoded by the interface; the host never
// reads, converts or limits them.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "framework/command.hpp"
#include "framework/json.hpp"
#include "framework/result.hpp"
#include "framework/runtime.hpp"

namespace caisse::printer {

// A printer on the network, reached by one TCP connection per print. The host
// is kept as the page sent it (surrounding white space included); the job
// trims it.
struct NetworkTarget {
    std::string host;
    std::uint16_t port = 0;
    bool operator==(const NetworkTarget&) const = default;
};

// An operating-system print queue, by name.
struct SystemTarget {
    std::string queue;
    bool operator==(const SystemTarget&) const = default;
};

using PrintTarget = std::variant<NetworkTarget, SystemTarget>;

struct PrintRawArgs {
    PrintTarget target;
    std::vector<std::uint8_t> bytes;
};

// The system's print queues. Both calls block (they may talk to a print
// server): they are made on the runtime's blocking pool only, possibly from
// several pool threads at once, and must end within bounded time.
class PrintQueues {
public:
    virtual ~PrintQueues() = default;
    // Queue names, or "PRINTER_SYSTEM_UNSUPPORTED" / "PRINTER_QUEUE_UNAVAILABLE".
    virtual Result<std::vector<std::string>> list() = 0;
    // Sends the bytes unchanged as one raw job. Failures: "PRINTER_SYSTEM_UNSUPPORTED",
    // "PRINTER_QUEUE_INVALID", "PRINTER_UNREACHABLE", "PRINTER_WRITE_FAILED".
    virtual Result<void> print(const std::string& queue, std::span<const std::uint8_t> bytes) = 0;
};

// CUPS on Linux.
std::unique_ptr<PrintQueues> make_system_print_queues();
// For a platform without system queues: every call answers "PRINTER_SYSTEM_UNSUPPORTED".
std::unique_ptr<PrintQueues> make_unsupported_print_queues();

// Decodes `target` then `bytes` from the command's JSON arguments; failures are
// the bridge's argument error for the first bad key.
Result<PrintRawArgs> decode_print_raw_args(const Json& args);

// The blocking work of one print: a network job or a raw job on a system queue.
// Runs on the caller's thread; `print_raw` calls it on the blocking pool.
Result<void> run_print_job(PrintQueues& queues, const PrintRawArgs& args);

// Command bodies. The blocking work runs on the runtime's blocking pool; the
// coroutine only waits for it. A job that ends abnormally (it threw, or its
// resolver thread could not start) answers "PRINTER_WRITE_FAILED", and a
// listing that does not complete answers "PRINTER_QUEUE_UNAVAILABLE".
// `queues` must outlive the call.
boost::asio::awaitable<Result<void>> print_raw(framework::Runtime& runtime, PrintQueues& queues, PrintRawArgs args);
boost::asio::awaitable<Result<std::vector<std::string>>> list_system_printers(framework::Runtime& runtime,
                                                                              PrintQueues& queues);

// The two command bodies in the dispatcher's task shape: decode, run, and the
// answer as a value (JSON null, or the array of names) or the bare error code.
// `call` must outlive the coroutine; the dispatcher answers with the result.
// Should the runtime shut down while the job is queued or its result is on its
// way back, the coroutine is destroyed without returning, and then answers the
// call itself with "PRINTER_WRITE_FAILED" / "PRINTER_QUEUE_UNAVAILABLE".
boost::asio::awaitable<Result<Json>> print_raw_command(framework::Runtime& runtime, PrintQueues& queues,
                                                       const framework::CommandCall& call);
boost::asio::awaitable<Result<Json>> list_system_printers_command(framework::Runtime& runtime, PrintQueues& queues,
                                                                  const framework::CommandCall& call);

}  // namespace caisse::printer
