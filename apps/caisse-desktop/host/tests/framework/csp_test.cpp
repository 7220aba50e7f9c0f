/*
 * Checks the content security policy in two stages: the fixed text built from the configuration,
 * and the version prepared for each page load. The second stage adds script digests and, where the
 * page has a placeholder, a fresh style nonce written to both the HTML and the policy. Tests split
 * the policy into directives and address them by position, so the order matters.
 */
#include <gtest/gtest.h>

#include <set>

#include "config.hpp"
#include "framework/csp.hpp"

using namespace caisse::framework;

namespace {

std::vector<std::string> directives(const std::string& policy) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t end = policy.find("; ", start);
        // For "a 1; b 2" the separator is found at 3, giving "a 1", and the next search starts at
        // 5. With no separator left, the oversized count makes substr take everything up to the
        // end.
        out.push_back(policy.substr(start, end - start));
        if (end == std::string::npos) return out;
        start = end + 2;
    }
}

std::string name_of(const std::string& directive) { return directive.substr(0, directive.find(' ')); }

}  // namespace

TEST(ContentSecurityPolicy, TenDirectivesInOrder) {
    auto d = directives(caisse::content_security_policy_string("chat.example", "docs.example"));
    std::vector<std::string> names;
    for (auto& x : d) names.push_back(name_of(x));
    // Later checks index into this order: 5 is script-src, 6 is style-src and 7 is style-src-elem.
    // Moving a directive means updating those positions too.
    EXPECT_EQ(names, (std::vector<std::string>{"default-src", "connect-src", "img-src", "frame-src", "worker-src",
                                               "script-src", "style-src", "style-src-elem", "style-src-attr",
                                               "font-src", "media-src"}));
    EXPECT_EQ(d[1].rfind("connect-src 'self' http://localhost:3333 http://localhost:9000 https: wss://", 0), 0u);
    EXPECT_EQ(d[3], "frame-src 'self' https: http://localhost:3000");
    EXPECT_EQ(d[8], "style-src-attr 'unsafe-inline'");
}

TEST(ContentSecurityPolicy, DigestsAndAFreshStyleNoncePerLoad) {
    const std::string policy = caisse::content_security_policy_string("chat.example", "docs.example");
    const std::string_view files[] = {"'sha256-AAA='", "'sha256-BBB='"};
    const std::string_view inline_scripts[] = {"'sha256-III='"};
    int n = 0;
    // A counter makes the nonces predictable. The second page getting n2 also shows that each page
    // draws only one; a second draw would have moved the number on.
    auto nonce = [&] { return "n" + std::to_string(++n); };
    const std::string html = "<style nonce=\"__CAISSE_STYLE_NONCE__\"></style>";

    auto first = build_served_page(policy, html, files, inline_scripts, nonce);
    auto second = build_served_page(policy, html, files, inline_scripts, nonce);
    EXPECT_EQ(first.html, "<style nonce=\"n1\"></style>");
    EXPECT_EQ(second.html, "<style nonce=\"n2\"></style>");

    auto d = directives(first.policy);
    ASSERT_EQ(d.size(), 11u);
    EXPECT_NE(d[5].find("'unsafe-inline'"), std::string::npos);
    // Each quoted digest is 13 characters, so three of them with two spaces make 41. They must
    // close the directive, file digests first and inline ones after them.
    EXPECT_EQ(d[5].substr(d[5].size() - 41), "'sha256-AAA=' 'sha256-BBB=' 'sha256-III='");
    EXPECT_EQ(d[6], "style-src 'self' 'unsafe-inline' 'nonce-n1'");
    EXPECT_EQ(d[7], "style-src-elem 'self' 'unsafe-inline'") << "only style-src takes the nonce";
}

TEST(ContentSecurityPolicy, PageWithoutPlaceholderOrInlineScripts) {
    const std::string policy = caisse::content_security_policy_string("c", "d");
    const std::string_view files[] = {"'sha256-AAA='"};
    // Without a placeholder in the HTML, no nonce may appear in the policy, whatever the generator
    // would return. The script digests are added all the same.
    auto page = build_served_page(policy, "<p>x</p>", files, {}, [] { return std::string("never"); });
    EXPECT_EQ(page.html, "<p>x</p>");
    EXPECT_EQ(page.policy.find("nonce"), std::string::npos);
    EXPECT_NE(page.policy.find("'sha256-AAA='"), std::string::npos);
}

TEST(ContentSecurityPolicy, RandomNoncesDiffer) {
    std::set<std::string> seen;
    // A set drops duplicates, so any repeated nonce among the twenty would leave it smaller.
    for (int i = 0; i < 20; ++i) seen.insert(random_nonce());
    EXPECT_EQ(seen.size(), 20u);
}
