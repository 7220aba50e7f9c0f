// Pure rules of the LAN display server, each as a table of edge cases.

#include <gtest/gtest.h>

#include <boost/beast/http/fields.hpp>

#include "lan_display/assets.hpp"
#include "lan_display/http.hpp"
#include "lan_display/mod.hpp"
#include "lan_display/pairing.hpp"

namespace ld = caisse::lan_display;
using std::string;

// A path can be well formed and still not servable, but no path in the table is servable while
// malformed. The length limit counts the slash: "/" plus 255 letters is 256 bytes and passes, and
// one more letter fails. Percent signs are refused instead of decoded, so "/x%20y" fails just like
// the raw space in "/x y".
TEST(RequestPaths, LiteralFormAndServableFiles) {
    struct Case {
        string path;
        bool valid, servable;
    };
    const Case cases[] = {
        {"/", true, false},
        {"/index.html", true, false},
        {"/display-assets.json", true, false},
        {"/customer-display.html", true, true},
        {"/flags/FR.svg", true, true},
        {"/assets/display-BASVPsXo.js", true, true},
        {"/assets/display-BASVPsXo.js.map", true, false},
        {"/assets/display-BASVPsXo.js.MAP", true, true},  // the suffix test is exact
        {"/assets/../x", false, false},
        {"/a//b", false, false},
        {"/x%20y", false, false},
        {"/x y", false, false},
        {"/a\\b", false, false},
        {"/a?b", false, false},
        {"/a#b", false, false},
        {"/caf\xc3\xa9", false, false},
        {"/a\x7f", false, false},
        {"/a\tb", false, false},
        {"", false, false},
        {"ecran", false, false},
        {"/" + string(255, 'a'), true, true},
        {"/" + string(256, 'a'), false, false},
    };
    // Both rules run on each path, so a change to one that leaks into the other shows up on the
    // same row.
    for (const auto& c : cases) {
        EXPECT_EQ(ld::is_valid_request_path(c.path), c.valid) << c.path;
        EXPECT_EQ(ld::is_servable_asset_path(c.path), c.servable) << c.path;
    }
}

// The long-lived value depends on the prefix "/assets/" with its closing slash: "/assets" alone
// falls back to no-cache. 31536000 seconds is 365 days, and immutable tells a browser not to ask
// again, so the content behind such a name must not change in place.
TEST(RequestPaths, CacheControlByPath) {
    EXPECT_EQ(ld::cache_control_for("/customer-display.html"), "no-store");
    EXPECT_EQ(ld::cache_control_for("/assets/display-BASVPsXo.js"), "public, max-age=31536000, immutable");
    EXPECT_EQ(ld::cache_control_for("/flags/FR.svg"), "no-cache");
    EXPECT_EQ(ld::cache_control_for("/assets"), "no-cache");
    EXPECT_EQ(ld::cache_control_for("/"), "no-cache");
}

TEST(HostCheck, OnlyLiteralAddressesWithAValidPort) {
    const std::pair<string, bool> cases[] = {
        {"192.168.1.20:47815", true},
        {"192.168.1.20", true},
        {"LOCALHOST", true},
        {"localhost:0", true},
        {"[::1]:47815", true},
        {"[::1]", true},
        {"10.0.0.1:65535", true},
        {"0.0.0.0", true},
        {"192.168.1.020", false},  // leading zero
        {"till.local:47815", false},
        {"[::1", false},
        {"[::1]x", false},
        {"[::1]:", false},
        {"[fe80::1%eth0]", false},
        {"[1.2.3.4]", false},
        {"192.168.1.20:65536", false},
        {"192.168.1.20:123456", false},
        {"192.168.1.20:", false},
        {"192.168.1.20:+80", false},
        {"192.168.1.20:8a", false},
        {"256.1.1.1", false},
        {"1.2.3", false},
        {"1.2.3.4.5", false},
        {"1..2.3", false},
        {"localhost.", false},
        {":80", false},
        {"", false},
    };
    for (const auto& [host, ok] : cases) EXPECT_EQ(ld::is_accepted_host(host), ok) << host;
}

TEST(OriginCheck, MustBePlainHttpAndTheSameHost) {
    const string host = "192.168.1.20:47815";
    const std::pair<string, bool> cases[] = {
        {"http://192.168.1.20:47815", true},
        {"http://192.168.1.20", false},
        {"https://192.168.1.20:47815", false},
        {"HTTP://192.168.1.20:47815", false},
        {"http://192.168.1.20:47816", false},
        {"http://192.168.1.20:478150", false},
        {"null", false},
        {"http://", false},
        {"", false},
    };
    for (const auto& [origin, ok] : cases) EXPECT_EQ(ld::is_accepted_origin(origin, host), ok) << origin;
    EXPECT_TRUE(ld::is_accepted_origin("http://LocalHost:1", "localhost:1"));
}

// The first "k=" wins, and a bare "k" without "=" is skipped instead of ending the search, so
// "k&k=2" gives "2". An empty value is present, which differs from an absent one. Values come back
// undecoded: "a%20b+c" keeps its percent sign and its plus.
TEST(QueryParam, FirstExactOneLetterNameRawValue) {
    struct Case {
        std::optional<string> query;
        std::optional<string> k;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"k=", ""},
        {"k=abc", "abc"},
        {"x=1&k=abc", "abc"},
        {"kk=abc", std::nullopt},
        {"k", std::nullopt},
        {"k&k=2", "2"},
        {"k=a=b", "a=b"},
        {"k=1&k=2", "1"},
        {"k=a%20b+c", "a%20b+c"},
        {"&&k=z", "z"},
        {"K=z", std::nullopt},
    };
    for (const auto& c : cases) {
        // The view borrows the text of the case, which lives as long as the table, so it can still
        // be read when the result is compared below.
        std::optional<std::string_view> q;
        if (c.query) q = *c.query;
        auto got = ld::query_param(q, 'k');
        // Presence is asserted first because the comparison that follows dereferences both
        // optionals.
        ASSERT_EQ(got.has_value(), c.k.has_value()) << c.query.value_or("(none)");
        if (got) {
            EXPECT_EQ(*got, *c.k) << *c.query;
        }
    }
}

// Callers must be able to tell a missing header from one that can't be trusted to have a single
// readable value, hence three kinds instead of an optional.
TEST(HeaderText, AbsentTextOrInvalid) {
    using Kind = ld::HeaderText::Kind;
    boost::beast::http::fields f;
    EXPECT_EQ(ld::header_text(f, "x-display-key").kind, Kind::absent);
    f.insert("X-Display-Key", "abc");
    auto one = ld::header_text(f, "x-display-key");
    EXPECT_EQ(one.kind, Kind::text);
    EXPECT_EQ(one.value, "abc");
    // insert adds a second field next to the first, and field names match in either case. Two
    // fields are invalid even when their values are equal.
    f.insert("x-display-key", "abc");
    EXPECT_EQ(ld::header_text(f, "x-display-key").kind, Kind::invalid);

    boost::beast::http::fields g;
    g.insert("origin", "http://caf\xc3\xa9");
    EXPECT_EQ(ld::header_text(g, "origin").kind, Kind::invalid);
    // set replaces the earlier value, so g holds one field again. A tab is accepted inside the
    // text, while the non-ASCII bytes above are not.
    g.set("origin", "a\tb");
    EXPECT_EQ(ld::header_text(g, "origin").kind, Kind::text);
}

// An id has 1 to 64 characters: 64 pass and 65 fail. Letters, digits, "-" and "_" are accepted; a
// dot, a space or a non-ASCII byte makes the whole id invalid.
TEST(ClientId, LengthAndAlphabet) {
    const std::pair<string, bool> cases[] = {
        {"", false},    {"a", true},    {"a-b_C9", true},       {string(64, 'x'), true}, {string(65, 'x'), false},
        {"a.b", false}, {"a b", false}, {"caf\xc3\xa9", false},
    };
    for (const auto& [id, ok] : cases) EXPECT_EQ(ld::is_valid_client_id(id), ok) << id;
}

// The version must be written as the integer 1. 1.0 and 1e0 have the same numeric value but are
// refused, so comparing the parsed number as a double would let them in. Unknown members and
// another key order are fine; a wrapping array, or text after the closing brace, is not.
TEST(DisplayMessage, OnlyVersionOneUpstreamTypes) {
    const std::pair<string, bool> cases[] = {
        {R"({"v":1,"type":"hello"})", true},
        {R"({"type":"hello","v":1,"extra":{"x":[1,2]}})", true},
        {R"({"v":1,"type":"snapshot"})", false},
        {R"({"v":1.0,"type":"hello"})", false},
        {R"({"v":1e0,"type":"hello"})", false},
        {R"({"v":"1","type":"hello"})", false},
        {R"({"v":2,"type":"hello"})", false},
        {R"({"v":-1,"type":"hello"})", false},
        {R"({"type":"hello"})", false},
        {R"({"v":1})", false},
        {R"({"v":1,"type":"Hello"})", false},
        {R"({"v":1,"type":1})", false},
        {R"({"v":1,"type":"hello"} x)", false},
        {R"([{"v":1,"type":"hello"}])", false},
        {R"("hello")", false},
        {"", false},
        {"{", false},
    };
    for (const auto& [body, ok] : cases) EXPECT_EQ(ld::is_accepted_display_message(body), ok) << body;
    // Each type gets the smallest body that can pass, so a failure here points to the type name
    // and not to some other member.
    for (const char* type : {"hello", "presence", "bye", "receipt-active", "receipt-choice", "receipt-email",
                             "self-entry-draft", "self-entry-submit", "self-entry-cancel", "self-entry-active",
                             "signature-submit", "signature-cancel", "signature-active"}) {
        EXPECT_TRUE(ld::is_accepted_display_message(string(R"({"v":1,"type":")") + type + "\"}")) << type;
    }
}

// This pins the result, not the timing. The unequal pairs differ in length, in the last byte and
// in the first byte, so a comparison that skipped either end would fail.
TEST(ConstantTimeEqual, LengthsAndBytes) {
    EXPECT_TRUE(ld::constant_time_equal("", ""));
    EXPECT_TRUE(ld::constant_time_equal("123456", "123456"));
    EXPECT_FALSE(ld::constant_time_equal("123456", "12345"));
    EXPECT_FALSE(ld::constant_time_equal("123456", "123457"));
    EXPECT_FALSE(ld::constant_time_equal("023456", "123456"));
}

TEST(LanAddress, PrivateRangesAndNoAddress) {
    auto ip = [](unsigned a, unsigned b, unsigned c, unsigned d) { return (a << 24) | (b << 16) | (c << 8) | d; };
    struct Case {
        std::uint32_t addr;
        std::optional<string> text;
        bool priv;
    };
    // The rows sit on the edges of the ranges: 172.16 and 172.31 are private, 172.15 and 172.32
    // are not. Link-local 169.254 counts as private, the shared range 100.64 does not. A public
    // address still yields its text, but loopback and 0 yield no text at all.
    const Case cases[] = {
        {ip(10, 1, 2, 3), "10.1.2.3", true},
        {ip(172, 16, 0, 1), "172.16.0.1", true},
        {ip(172, 31, 255, 254), "172.31.255.254", true},
        {ip(192, 168, 0, 10), "192.168.0.10", true},
        {ip(169, 254, 7, 7), "169.254.7.7", true},
        {ip(172, 32, 0, 1), "172.32.0.1", false},
        {ip(172, 15, 0, 1), "172.15.0.1", false},
        {ip(169, 253, 0, 1), "169.253.0.1", false},
        {ip(192, 169, 0, 1), "192.169.0.1", false},
        {ip(100, 64, 0, 1), "100.64.0.1", false},
        {ip(127, 0, 0, 1), std::nullopt, false},
        {ip(127, 9, 9, 9), std::nullopt, false},
        {0, std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto got = ld::classify_lan_address(c.addr);
        EXPECT_EQ(got.ip, c.text) << c.addr;
        EXPECT_EQ(got.is_private, c.priv) << c.addr;
    }
}

// A loopback argument and text that is no address both end in an empty ip, not in an exception, so
// a caller only has to test the optional.
TEST(LanAddress, LoopbackRouteGivesNoAddress) {
    auto a = ld::local_lan_ip("127.0.0.1");
    EXPECT_FALSE(a.ip.has_value());
    EXPECT_FALSE(a.is_private);
    EXPECT_FALSE(ld::local_lan_ip("not an address").ip.has_value());
}

// The JSON is compared as dumped text, so the order of the keys is part of the contract. A stopped
// server still lists every key, with null for what it doesn't have and an empty array for its
// clients.
TEST(Status, KeysInTheTillsOrder) {
    ld::LanDisplayStatus stopped;
    EXPECT_EQ(ld::lan_status_json(stopped).dump(),
              R"({"running":false,"port":null,"ip":null,"ipIsPrivate":false,"clients":[],"pairing":null})");

    // The initialisers are positional: a field added in the middle of the struct would shift the
    // ones after it. The pairing part of the status shows when the code expires, but not the code
    // itself.
    ld::LanDisplayStatus running{true, 47815, "192.168.1.20", true, {{"tab-1", 1700000000000}}, 1700000300000};
    EXPECT_EQ(ld::lan_status_json(running).dump(),
              R"({"running":true,"port":47815,"ip":"192.168.1.20","ipIsPrivate":true,)"
              R"("clients":[{"id":"tab-1","sinceMs":1700000000000}],"pairing":{"expiresAtMs":1700000300000}})");

    // The code is a JSON string, which keeps its leading zeros; as a number, 004217 would turn
    // into 4217.
    EXPECT_EQ(ld::lan_pairing_json({"004217", 5}).dump(), R"({"code":"004217","expiresAtMs":5})");
}

// The match covers the whole name: a longer name, a shorter one, a trailing space or another case
// is not one of these commands.
TEST(Commands, NamesAreExact) {
    for (const char* n : {"lan_display_start", "lan_display_stop", "lan_display_status", "lan_display_open_pairing",
                          "lan_display_close_pairing", "lan_display_broadcast"})
        EXPECT_TRUE(ld::is_lan_display_command(n)) << n;
    for (const char* n :
         {"lan_display_Start", "lan_display_start ", "lan_display", "lan_display_starts", "", "frontend_ready"})
        EXPECT_FALSE(ld::is_lan_display_command(n)) << n;
}

// The label has to equal "main" exactly, so neither a prefix nor another case gets through, and
// the error is a fixed code that a caller can compare.
TEST(Commands, OnlyTheMainWindow) {
    EXPECT_TRUE(ld::require_main_window("main").ok());
    for (const char* label : {"Main", "main ", "customer-display", "", "mai"}) {
        auto r = ld::require_main_window(label);
        ASSERT_FALSE(r.ok()) << label;
        EXPECT_EQ(r.error(), "LAN_NOT_MAIN_WINDOW");
    }
}

// A key has 32 to 128 characters. "-", "_" and "=" are allowed while "+" and "/" are not, which
// fits the URL-safe form of base64. The key travels in the query string, where query_param hands
// it on undecoded.
TEST(Commands, DisplayKeyRule) {
    const std::pair<string, bool> cases[] = {
        {string(31, 'a'), false},      {string(32, 'a'), true},        {string(128, 'Z'), true},
        {string(129, 'Z'), false},     {string(31, 'a') + "+", false}, {string(31, 'a') + "/", false},
        {string(31, 'a') + "=", true}, {string(30, 'a') + "-_", true}, {string(31, 'a') + " ", false},
    };
    for (const auto& [key, ok] : cases) EXPECT_EQ(ld::is_valid_display_key(key), ok) << key;
}

// A port that is absent or null becomes 47815, but an explicit 0 is kept and must not be mistaken
// for a missing one. The one-letter secret decodes without error although is_valid_display_key
// would refuse it: decoding checks the type, not the key rule.
TEST(Commands, StartArguments) {
    using caisse::Json;
    auto port_of = [](const Json& args) { return ld::decode_start_args(args).value().port; };
    EXPECT_EQ(port_of({{"secret", "x"}}), 47815);
    EXPECT_EQ(port_of({{"secret", "x"}, {"port", nullptr}}), 47815);
    EXPECT_EQ(port_of({{"secret", "x"}, {"port", 0}}), 0);
    EXPECT_EQ(port_of({{"secret", "x"}, {"port", 65535}}), 65535);

    // 65536 has to be refused and not wrapped to 0 in a 16-bit port. Numbers written as text and
    // fractions are refused too, without any conversion.
    const std::pair<Json, const char*> bad[] = {
        {Json::object(), "`secret`"},
        {{{"secret", 5}}, "`secret`"},
        {{{"Secret", "x"}}, "`secret`"},
        {{{"port", "x"}}, "`secret`"},  // the first bad argument in order is named
        {{{"secret", "x"}, {"port", 65536}}, "`port`"},
        {{{"secret", "x"}, {"port", -1}}, "`port`"},
        {{{"secret", "x"}, {"port", 1.5}}, "`port`"},
        {{{"secret", "x"}, {"port", "80"}}, "`port`"},
    };
    // The message must name both the argument and the command. The rest of its wording is left
    // free.
    for (const auto& [args, key] : bad) {
        auto r = ld::decode_start_args(args);
        ASSERT_FALSE(r.ok()) << args.dump();
        EXPECT_NE(r.error().find(key), string::npos) << r.error();
        EXPECT_NE(r.error().find("lan_display_start"), string::npos) << r.error();
    }
}
