#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/printer.hpp"
#include "loopback.hpp"

namespace caisse::printer {
namespace {

using namespace std::chrono_literals;

// Sets an environment variable for the test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// libcups pointed at a loopback port of the test. libcups reads its settings
// once per thread, so the runtime (and its pool threads) is made only after
// the variables are set. HOME is a temporary folder so the user's own CUPS
// settings are never read.
class CupsFixture : public ::testing::Test {
protected:
    CupsFixture() : home_(make_home()), home_env_("HOME", home_.string()) {}
    ~CupsFixture() override {
        runtime_.reset();
        std::filesystem::remove_all(home_);
    }

    void use_server_port(std::uint16_t port) {
        server_env_.emplace("CUPS_SERVER", "127.0.0.1:" + std::to_string(port));
        runtime_ = std::make_unique<framework::Runtime>(1, 2);
    }

    static std::filesystem::path make_home() {
        std::string pattern = (std::filesystem::temp_directory_path() / "printer-cups-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        return pattern;
    }

    Result<void> print(const std::string& queue) {
        return runtime_->block_on(print_raw(*runtime_, *queues_, {SystemTarget{queue}, {0x1b, 0x40, 'A', '\n'}}));
    }

    Result<std::vector<std::string>> list() {
        // block_on needs a default-constructible result.
        auto wrapped = [this]() -> boost::asio::awaitable<std::optional<Result<std::vector<std::string>>>> {
            co_return co_await list_system_printers(*runtime_, *queues_);
        };
        return *runtime_->block_on(wrapped());
    }

    std::filesystem::path home_;
    ScopedEnv home_env_;
    std::optional<ScopedEnv> server_env_;
    std::unique_ptr<PrintQueues> queues_ = make_system_print_queues();
    std::unique_ptr<framework::Runtime> runtime_;
};

// Nothing listens on the server's port.
class PrinterCups : public CupsFixture {
protected:
    void SetUp() override { use_server_port(closed_.port()); }
    testing::ClosedPort closed_;
};

// The server takes connections but never answers.
class PrinterCupsStalled : public CupsFixture {
protected:
    void SetUp() override { use_server_port(stalled_.port()); }
    testing::Sink stalled_;  // never accepts: connections wait in its backlog
};

std::string describe(const Result<void>& r) { return r ? "success" : r.error(); }

TEST_F(PrinterCups, ServerThatCannotBeReachedAnswersUnreachableAndUnavailable) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(describe(print("Receipts")), "PRINTER_UNREACHABLE");

    auto names = list();
    ASSERT_FALSE(names);
    EXPECT_EQ(names.error(), "PRINTER_QUEUE_UNAVAILABLE");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(PrinterCups, NameThatCannotBeAQueueIsInvalidWithoutAskingTheServer) {
    // With the server unreachable, any answer but "invalid" would mean it was asked.
    const std::vector<std::string> names{"",
                                         "Bar/../admin",
                                         "Bar Comptoir",
                                         "Bar?x=1",
                                         "Bar#1",
                                         "Bar\\1",
                                         "Bar\"",
                                         "Bar'",
                                         "Bar\x7f",
                                         "Bar\n",
                                         std::string("Bar\0x", 5),
                                         std::string(128, 'q')};
    for (const std::string& name : names) {
        EXPECT_EQ(describe(print(name)), "PRINTER_QUEUE_INVALID") << "'" << name << "'";
    }
    EXPECT_EQ(describe(print(std::string(127, 'q'))), "PRINTER_UNREACHABLE");
    EXPECT_EQ(describe(print("Caisse_Ticket-2@bar")), "PRINTER_UNREACHABLE");
}

TEST_F(PrinterCupsStalled, ServerThatNeverAnswersIsGivenUpWithinBoundedTime) {
    auto start = std::chrono::steady_clock::now();
    // Both at once, on the two pool threads: each waits out the I/O time-out.
    auto printing = std::async(std::launch::async, [this] { return print("Receipts"); });
    auto names = list();
    auto printed = printing.get();
    EXPECT_EQ(describe(printed), "PRINTER_UNREACHABLE");
    ASSERT_FALSE(names);
    EXPECT_EQ(names.error(), "PRINTER_QUEUE_UNAVAILABLE");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
}

}  // namespace
}  // namespace caisse::printer
