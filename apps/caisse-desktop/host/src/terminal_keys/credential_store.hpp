#pragma once

#include <memory>
#include <string_view>

#include "framework/result.hpp"
#include "terminal_keys/secret_bytes.hpp"

namespace caisse::terminal_keys {

// The cause every store gives when (service, account) has no secret.
inline constexpr std::string_view no_entry_text = "No matching entry found in secure storage";

// The operating system's credential store: one text secret per
// (service, account). Failures carry the store's own description; a missing
// entry is reported as `no_entry_text`.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // Whether (service, account) can name an entry at all. Touches nothing.
    virtual Result<void> open_entry(std::string_view service, std::string_view account) = 0;
    virtual Result<SecretBytes> get(std::string_view service, std::string_view account) = 0;
    // Replaces any secret the entry already has.
    virtual Result<void> set(std::string_view service, std::string_view account, std::string_view secret) = 0;
    virtual Result<void> remove(std::string_view service, std::string_view account) = 0;
};

// The Secret Service (libsecret, default collection). Creating it connects to
// nothing; each call talks to the service on the session bus, so a session
// without a keyring only costs the calls that need one.
std::unique_ptr<CredentialStore> make_secret_service_store();

}  // namespace caisse::terminal_keys
