#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/message_gate.hpp"

namespace caisse::framework {

// The text of one large call as its parts arrive from the page, read by a
// parser on another thread while the rest is still on its way: the parse
// overlaps the transfer instead of following it.
class CallStream {
public:
    using Done = std::function<void(Result<ParsedCall>)>;

    // Main thread: the next part, the end of the call (with what to do with
    // it once parsed), or the page going away.
    void push(std::string part);
    void finish(Done done);
    void abort();

    // Parser thread: blocks until the call is complete or abandoned, then
    // hands the result to `done` (not at all when abandoned).
    void parse();

private:
    class Reader;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::string> parts_;
    Done done_;
    bool finished_ = false;
    bool aborted_ = false;
    bool refused_ = false;
};

// Starts the parser of a new stream; the framework gives it a thread.
using StartParser = std::function<bool(std::shared_ptr<CallStream>)>;

// The large calls of one page that are still arriving, by the page's call
// number. At most `limit` bytes are taken for unfinished calls, all together.
class CallAssembler {
public:
    explicit CallAssembler(std::size_t limit = kLargestCall) : limit_(limit) {}
    ~CallAssembler() { clear(); }
    CallAssembler(const CallAssembler&) = delete;
    CallAssembler& operator=(const CallAssembler&) = delete;

    enum class Outcome { more, complete, refused };
    // On `complete`, `done` gets the parsed call from the parser's thread.
    Outcome add(double id, std::string part, bool last, const StartParser& start, CallStream::Done done);
    // The page is gone: every unfinished call is abandoned.
    void clear();
    bool idle() const { return calls_.empty(); }

private:
    struct Call {
        double id;
        std::shared_ptr<CallStream> stream;
        std::size_t size;
    };
    std::size_t limit_;
    std::vector<Call> calls_;
};

}  // namespace caisse::framework
