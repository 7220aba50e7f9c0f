/*
 * Saves window states through one store, reads them back through another on the same file, and
 * checks that the label predicate and the sanity of an entry decide what can be read.
 */
#include "framework/window_state.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.hpp"

using namespace caisse::framework;

namespace {
bool is_main(const std::string& l) { return l == "main"; }
}  // namespace

TEST(WindowState, OnlyTheMainLabelIsKept) {
    caisse::testing::TempDir dir;
    auto file = dir / "a.json";
    WindowState s;
    s.width = 1000;
    s.height = 700;
    s.x = 10;
    s.y = 20;
    s.has_position = true;
    s.maximized = false;
    {
        WindowStateStore store(file, is_main);
        // "Main" and "main " differ only by case or a trailing space, so they show that labels are
        // matched exactly.
        for (const char* label : {"main", "Main", "main ", "customer-display", "identify-1"}) store.put(label, s);
        ASSERT_TRUE(store.save());
    }
    // A fresh store sees only what save() put in the file.
    WindowStateStore again(file, is_main);
    ASSERT_TRUE(again.get("main"));
    EXPECT_EQ(again.get("main")->width, 1000);
    EXPECT_EQ(again.get("main")->x, 10);
    EXPECT_FALSE(again.get("main")->maximized);
    for (const char* label : {"Main", "main ", "customer-display", "identify-1"}) {
        EXPECT_FALSE(again.get(label)) << label;
    }
}

TEST(WindowState, DamagedOrForeignEntriesAreIgnored) {
    caisse::testing::TempDir dir;
    auto file = dir / "b.json";
    { std::ofstream(file) << R"({"main": {"width": -3, "height": 2}, "customer-display": {"width": 5, "height": 5}})"; }
    // "main" passes the predicate, so its size of -3 by 2 is what rules it out.
    WindowStateStore store(file, is_main);
    EXPECT_FALSE(store.get("main"));
    { std::ofstream(file) << "not json"; }
    WindowStateStore broken(file, is_main);
    EXPECT_FALSE(broken.get("main"));
}
