/*
 * Fixes the identity, main window and updater settings that the host configuration is built with,
 * and checks that a bad version yields no configuration.
 */
#include "config.hpp"

#include <gtest/gtest.h>

TEST(HostConfig, IdentityAndMainWindow) {
    auto c = caisse::build_host_config();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->product_name, "Pelzo");
    EXPECT_EQ(c->identifier, "com.pelzo.caisse");
    EXPECT_EQ(c->description, "Pelzo \u2014 Application de caisse NF525");
    ASSERT_EQ(c->windows.size(), 1u);
    const auto& w = c->windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, "Pelzo");
    ASSERT_TRUE(w.size);
    EXPECT_EQ(w.size->width, 1200);
    EXPECT_EQ(w.size->height, 800);
    EXPECT_TRUE(w.maximized);
    EXPECT_EQ(c->updater.endpoints.size(), 1u);
    EXPECT_EQ(c->updater.windows_install_mode, "passive");
}

// A version needs exactly three parts here: two or four make the build fail, while 1.114.0 is
// accepted.
TEST(HostConfig, VersionMustParse) {
    EXPECT_FALSE(caisse::build_host_config("1.114"));
    EXPECT_FALSE(caisse::build_host_config("1.114.0.1"));
    EXPECT_TRUE(caisse::build_host_config("1.114.0"));
}
