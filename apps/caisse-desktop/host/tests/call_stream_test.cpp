#include "framework/call_stream.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace caisse::framework {
namespace {

using Outcome = CallAssembler::Outcome;

// Runs each stream's parser on a thread of its own, as the host does, and
// collects what each call became.
struct Harness {
    std::vector<std::thread> parsers;
    StartParser start = [this](std::shared_ptr<CallStream> s) {
        parsers.emplace_back([s] { s->parse(); });
        return true;
    };
    ~Harness() {
        for (auto& t : parsers) t.join();
    }
};

std::string describe(const Result<ParsedCall>& r) {
    return r ? r->command + " " + r->args.dump() : "refused: " + r.error();
}

CallStream::Done into(std::promise<std::string>& p) {
    return [&p](Result<ParsedCall> r) { p.set_value(describe(r)); };
}

// Two calls of one page whose parts arrive interleaved, split anywhere.
TEST(CallStream, InterleavedPartsMakeTheirOwnCalls) {
    std::promise<std::string> a, b;
    {
        Harness h;
        CallAssembler calls;
        EXPECT_EQ(calls.add(1, R"({"cmd":"print_raw","ar)", false, h.start, nullptr), Outcome::more);
        EXPECT_EQ(calls.add(2, R"({"cmd":)", false, h.start, nullptr), Outcome::more);
        EXPECT_EQ(calls.add(1, R"(gs":{"bytes":[1,2,)", false, h.start, nullptr), Outcome::more);
        EXPECT_EQ(calls.add(1, "", false, h.start, nullptr), Outcome::more);
        EXPECT_EQ(calls.add(1, R"(3]}})", true, h.start, into(a)), Outcome::complete);
        EXPECT_EQ(calls.add(2, R"("x.y"})", true, h.start, into(b)), Outcome::complete);
        EXPECT_TRUE(calls.idle());
    }
    EXPECT_EQ(a.get_future().get(), R"(print_raw {"bytes":[1,2,3]})");
    EXPECT_EQ(b.get_future().get(), "x.y {}");
}

// Bad text, too deep a nesting, or a call that is not a call: refused once
// the last part is in, whether the parser stopped early or not.
TEST(CallStream, BadCallsAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {R"({"cmd":"a",)", R"(oops})"},
        {R"(xx)", R"({"cmd":"a"})"},
        {R"({"cmd":"a","args":)" + std::string(100, '['), std::string(100, '[') + std::string(200, ']') + "}"},
        {R"([1,)", "2]"},
        {R"({"cmd":)", "7}"},
        {R"({"cmd":"a"})", " trailing"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::promise<std::string> p;
        {
            Harness h;
            CallAssembler calls;
            EXPECT_EQ(calls.add(1, cases[i][0], false, h.start, nullptr), Outcome::more);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // let the parser stop early if it will
            EXPECT_EQ(calls.add(1, cases[i][1], true, h.start, into(p)), Outcome::complete);
        }
        EXPECT_EQ(p.get_future().get(), "refused: bridge call refused") << "case " << i;
    }
}

// The page went away: parsers waiting for more parts end, nothing answers.
TEST(CallStream, ClearedCallsEndTheirParsers) {
    Harness h;
    CallAssembler calls;
    EXPECT_EQ(calls.add(1, R"({"cmd":"a","args":[)", false, h.start, nullptr), Outcome::more);
    EXPECT_EQ(calls.add(2, R"({"cmd":)", false, h.start, nullptr), Outcome::more);
    calls.clear();
    EXPECT_TRUE(calls.idle());
}  // joins both parsers

// A page that starts calls and never ends them cannot hold more than the limit.
TEST(CallStream, UnfinishedPartsAreBoundedTogether) {
    std::promise<std::string> a;
    {
        Harness h;
        CallAssembler calls(21);
        EXPECT_EQ(calls.add(1, R"({"cmd":"a",)", false, h.start, nullptr), Outcome::more);
        EXPECT_EQ(calls.add(2, R"({"cmd":"b",)", false, h.start, nullptr), Outcome::refused);
        EXPECT_EQ(calls.add(1, "\"args\":1}", true, h.start, into(a)), Outcome::complete);
    }
    EXPECT_EQ(a.get_future().get(), "a 1");
}

}  // namespace
}  // namespace caisse::framework
