/*
 * Builds the policy header and the final HTML of a served page so that they agree. The policy is
 * split into directives, each nonce placeholder in the HTML gets its own nonce, and those nonces
 * are added to script-src or style-src, along with the script digests. The directives are then
 * joined again with "; ". A directive missing from the policy is not created.
 */
#include "framework/csp.hpp"

#include <sodium.h>

#include <vector>

namespace caisse::framework {

namespace {

std::vector<std::string> split_directives(std::string_view policy) {
    std::vector<std::string> out;
    size_t start = 0;
    // The bound includes the size itself: after a trailing ';' start equals it, substr gives an
    // empty piece, and the loop ends without adding anything.
    while (start <= policy.size()) {
        size_t end = policy.find(';', start);
        std::string_view d = policy.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        while (!d.empty() && d.front() == ' ') d.remove_prefix(1);
        while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
        if (!d.empty()) out.emplace_back(d);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

// The name must end the text or be followed by a space, so "script-src-elem x" does not count as
// script-src.
bool is_directive(const std::string& d, std::string_view name) {
    return d.size() >= name.size() && d.compare(0, name.size(), name) == 0 &&
           (d.size() == name.size() || d[name.size()] == ' ');
}

// Replaces every placeholder with its own fresh nonce, returning the nonces.
std::vector<std::string> fill_placeholders(std::string& html, std::string_view placeholder,
                                           const std::function<std::string()>& nonce) {
    std::vector<std::string> nonces;
    size_t pos = 0;
    while ((pos = html.find(placeholder, pos)) != std::string::npos) {
        nonces.push_back(nonce());
        html.replace(pos, placeholder.size(), nonces.back());
        // Continues behind the inserted nonce, so its text is not searched again.
        pos += nonces.back().size();
    }
    return nonces;
}

}  // namespace

ServedPage build_served_page(std::string_view policy, std::string html,
                             std::span<const std::string_view> script_digests,
                             std::span<const std::string_view> inline_digests,
                             const std::function<std::string()>& nonce) {
    auto directives = split_directives(policy);
    auto script_nonces = fill_placeholders(html, kScriptNoncePlaceholder, nonce);
    auto style_nonces = fill_placeholders(html, kStyleNoncePlaceholder, nonce);
    for (auto& d : directives) {
        if (is_directive(d, "script-src")) {
            for (const auto& n : script_nonces) d += " 'nonce-" + n + "'";
            for (auto digest : script_digests)
                if (!digest.empty()) d.append(" ").append(digest);
            for (auto digest : inline_digests)
                if (!digest.empty()) d.append(" ").append(digest);
        } else if (is_directive(d, "style-src")) {
            for (const auto& n : style_nonces) d += " 'nonce-" + n + "'";
        }
    }
    ServedPage page;
    page.html = std::move(html);
    for (const auto& d : directives) {
        if (!page.policy.empty()) page.policy += "; ";
        page.policy += d;
    }
    return page;
}

std::string random_nonce() {
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    // The length macro counts padding and the terminating zero: 16 bytes become 24 characters, so
    // the buffer holds 25.
    char b64[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, bytes, sizeof bytes, sodium_base64_VARIANT_ORIGINAL);
    return b64;
}

}  // namespace caisse::framework
