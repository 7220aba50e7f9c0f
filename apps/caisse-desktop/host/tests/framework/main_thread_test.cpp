// Handing work to the main thread: one queue, in the order it was handed.

#include <glib.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "framework/app.hpp"
#include "lan_display/hub.hpp"

namespace caisse::framework {
namespace {

namespace ld = lan_display;

// This thread plays the main thread: it owns the default context and runs it.
class MainThread : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(g_main_context_acquire(g_main_context_default())); }
    void TearDown() override { g_main_context_release(g_main_context_default()); }
    template <class Done>
    void run_until(Done done) {
        for (int i = 0; i < 1000 && !done(); ++i) g_main_context_iteration(nullptr, FALSE);
    }
};

TEST_F(MainThread, WorkFromTheMainThreadWaitsBehindWorkQueuedBefore) {
    std::vector<int> seen;
    std::thread([&] { Application::post_main([&] { seen.push_back(1); }); }).join();
    Application::post_main([&] { seen.push_back(2); });
    std::thread([&] { Application::post_main([&] { seen.push_back(3); }); }).join();
    run_until([&] { return seen.size() == 3; });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST_F(MainThread, TheTillSeesTheLastDisplayListLast) {
    // As the host binds it: a display list goes to the page from the main thread.
    std::mutex m;
    std::vector<std::vector<std::string>> delivered;
    ld::LanHub hub(ld::LanLimits{}, ld::system_environment(), [&](const ld::LanEvent& e) {
        if (auto* c = std::get_if<ld::ClientsEvent>(&e)) {
            std::vector<std::string> ids;
            for (const auto& client : c->clients) ids.push_back(client.id);
            Application::post_main([&, ids] {
                std::lock_guard lock(m);
                delivered.push_back(ids);
            });
        }
        return true;
    });
    hub.set_secret("k");
    // A tablet registers on a connection task; the till stops the server.
    std::optional<ld::Registration> tablet;
    std::thread([&] { tablet = hub.register_client("tabA"); }).join();
    ASSERT_TRUE(tablet);
    hub.close_hub();
    run_until([&] { return delivered.size() == 2; });
    EXPECT_EQ(delivered, (std::vector<std::vector<std::string>>{{"tabA"}, {}}));
}

}  // namespace
}  // namespace caisse::framework
