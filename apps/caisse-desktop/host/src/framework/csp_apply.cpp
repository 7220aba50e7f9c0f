/*
 * Holds the configured policy behind a mutex and applies it to a page with the embedded files'
 * digests and random nonces. The string is copied under the lock, so building the page does not
 * hold up a setter.
 */
#include <mutex>

#include "framework/assets.hpp"
#include "framework/csp.hpp"

namespace caisse::framework {

namespace {
std::mutex policy_mutex;
std::string configured_policy;
}  // namespace

void set_content_security_policy(std::string policy) {
    std::lock_guard lock(policy_mutex);
    configured_policy = std::move(policy);
}

ServedPage apply_content_security_policy(std::string_view page_key, std::string html) {
    std::string policy;
    {
        std::lock_guard lock(policy_mutex);
        policy = configured_policy;
    }
    const auto& table = embedded_assets();
    return build_served_page(policy, std::move(html), table.script_digests(), table.inline_digests(page_key),
                             random_nonce);
}

}  // namespace caisse::framework
