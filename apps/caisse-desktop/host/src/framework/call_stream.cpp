/*
 * Parses a large call's JSON while its parts are still arriving. CallAssembler matches each part
 * to its call by id, starts a parser for a new one and pushes the text into a CallStream queue. On
 * the parser's side, parse() reads that queue through Reader, a stream buffer that sleeps on the
 * condition variable until a part, the end or an abort comes. One mutex guards the queue and its
 * three end flags, and callbacks run after it is released.
 */
#include "framework/call_stream.hpp"

#include <algorithm>
#include <istream>
#include <streambuf>

namespace caisse::framework {

namespace {

constexpr std::size_t kMaxDepth = 128;

// Nesting depth across parts (strings skipped): nlohmann's copies and
// destructors recurse once per level.
struct DepthScan {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;

    // Keeps its counters between calls, so a bracket or a string may be split across parts. With
    // max 2, "[[" followed by "[" fails on the third bracket, while "[[" followed by "]" brings
    // the depth back to 1.
    bool within(std::string_view text, std::size_t max) {
        for (char c : text) {
            if (in_string) {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"')
                    in_string = false;
            } else if (c == '"') {
                in_string = true;
            } else if (c == '[' || c == '{') {
                if (++depth > max) return false;
            } else if ((c == ']' || c == '}') && depth > 0) {
                --depth;
            }
        }
        return true;
    }
};

}  // namespace

class CallStream::Reader final : public std::streambuf {
public:
    explicit Reader(CallStream& stream) : stream_(stream) {}
    bool failed() const { return failed_; }

protected:
    // Abort wins over queued text, but a finished stream is drained first: end of file comes only
    // once the queue is empty.
    int_type underflow() override {
        for (;;) {
            {
                std::unique_lock lock(stream_.mutex_);
                stream_.ready_.wait(lock,
                                    [&] { return !stream_.parts_.empty() || stream_.finished_ || stream_.aborted_; });
                if (stream_.aborted_) failed_ = true;
                if (stream_.aborted_ || stream_.parts_.empty()) return traits_type::eof();
                // The get area set below points into current_, so the part must stay here until
                // the next underflow.
                current_ = std::move(stream_.parts_.front());
                stream_.parts_.pop_front();
            }
            if (!depth_.within(current_, kMaxDepth)) {
                failed_ = true;
                return traits_type::eof();
            }
            // An empty part has no character to return, so wait for the next one.
            if (current_.empty()) continue;
            setg(current_.data(), current_.data(), current_.data() + current_.size());
            return traits_type::to_int_type(current_[0]);
        }
    }

private:
    CallStream& stream_;
    std::string current_;
    DepthScan depth_;
    bool failed_ = false;
};

void CallStream::push(std::string part) {
    {
        std::lock_guard lock(mutex_);
        if (refused_) return;  // the parser stopped already: nothing reads it
        parts_.push_back(std::move(part));
    }
    ready_.notify_one();
}

void CallStream::finish(Done done) {
    {
        std::lock_guard lock(mutex_);
        // The parser has not given up, so it will take done_ itself. Otherwise parse() has already
        // returned and the refusal must be sent from here.
        if (!refused_) {
            done_ = std::move(done);
            finished_ = true;
            ready_.notify_one();
            return;
        }
    }
    done(err(std::string("bridge call refused")));
}

void CallStream::abort() {
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
        parts_.clear();
    }
    ready_.notify_one();
}

void CallStream::parse() {
    Reader reader(*this);
    std::istream in(&reader);
    Json msg = Json::parse(in, nullptr, /*allow_exceptions=*/false);
    Done done;
    {
        std::lock_guard lock(mutex_);
        // Leaves without calling the callback, because its page is gone.
        if (aborted_) return;
        if (!finished_) {
            // Bad text stops the parser before the last part: the call is
            // refused when that part arrives.
            refused_ = true;
            parts_.clear();
            return;
        }
        done = std::move(done_);
    }
    if (reader.failed() || msg.is_discarded()) return done(err(std::string("bridge call refused")));
    done(call_from_json(std::move(msg)));
}

CallAssembler::Outcome CallAssembler::add(double id, std::string part, bool last, const StartParser& start,
                                          CallStream::Done done) {
    auto it = std::find_if(calls_.begin(), calls_.end(), [id](const Call& c) { return c.id == id; });
    std::size_t held = 0;
    for (const auto& c : calls_) held += c.size;
    // A call counts in full until its last part, even for text already parsed. With a limit of 100
    // and calls holding 60 and 30, a part of 20 makes 110: it is refused and only its own call is
    // dropped.
    if (held + part.size() > limit_) {
        if (it != calls_.end()) {
            it->stream->abort();
            calls_.erase(it);
        }
        return Outcome::refused;
    }
    if (it == calls_.end()) {
        auto stream = std::make_shared<CallStream>();
        // Runs before the call is recorded, so a failed start leaves the list unchanged.
        if (!start(stream)) return Outcome::refused;
        it = calls_.insert(calls_.end(), Call{id, std::move(stream), 0});
    }
    it->size += part.size();
    it->stream->push(std::move(part));
    if (!last) return Outcome::more;
    it->stream->finish(std::move(done));
    calls_.erase(it);
    return Outcome::complete;
}

void CallAssembler::clear() {
    for (auto& c : calls_) c.stream->abort();
    calls_.clear();
}

}  // namespace caisse::framework
