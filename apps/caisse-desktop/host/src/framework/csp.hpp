#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace caisse::framework {

struct ServedPage {
    std::string html;    // nonce placeholders filled
    std::string policy;  // value of the Content-Security-Policy header
};

// Applies the content security policy to one HTML page of the embedded files:
// fresh nonces in its placeholders, script digests appended. `page_key` is the
// asset key ("/index.html"); inline digests are only those of that page.
ServedPage apply_content_security_policy(std::string_view page_key, std::string html);

}  // namespace caisse::framework

namespace caisse::framework {

constexpr std::string_view kStyleNoncePlaceholder = "__CAISSE_STYLE_NONCE__";
constexpr std::string_view kScriptNoncePlaceholder = "__CAISSE_SCRIPT_NONCE__";

// The policy steps on explicit inputs: `policy` is the configured string,
// `nonce` draws one fresh nonce text per call.
ServedPage build_served_page(std::string_view policy, std::string html,
                             std::span<const std::string_view> script_digests,
                             std::span<const std::string_view> inline_digests,
                             const std::function<std::string()>& nonce);

// A fresh random nonce: 16 bytes from the system source, base64.
std::string random_nonce();

// Sets the policy string used by apply_content_security_policy (once, at start-up).
void set_content_security_policy(std::string policy);

}  // namespace caisse::framework
