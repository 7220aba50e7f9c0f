#pragma once

#include <string>
#include <string_view>

#include "framework/result.hpp"
#include "terminal_keys/credential_store.hpp"
#include "terminal_keys/ed25519.hpp"

namespace caisse::terminal_keys {

// The credential-store service every terminal key lives under.
inline constexpr std::string_view key_service = "pelzo-caisse";

// One Ed25519 seed per terminal in the credential store, kept as 64
// lower-case hex digits under (key_service, terminal id). Nothing is cached:
// every call reads the store afresh, so changes by other programs are seen.
// Failures are complete answer texts: a fixed prefix naming the failed step,
// then the cause.
class TerminalKeyStore {
public:
    explicit TerminalKeyStore(CredentialStore& store) : store_(store) {}

    // Draws a new seed and stores it, replacing any earlier key. The public key.
    Result<std::string> generate(std::string_view terminal_id);
    // True when a secret can be read, whatever it holds. Never fails.
    bool has_key(std::string_view terminal_id);
    Result<std::string> public_key(std::string_view terminal_id);
    Result<void> remove(std::string_view terminal_id);
    // Signs the UTF-8 bytes of the text as given; it is not decoded from hex.
    Result<std::string> sign(std::string_view terminal_id, std::string_view entry_hash_hex);

private:
    Result<Seed> load_seed(std::string_view terminal_id);

    CredentialStore& store_;
};

}  // namespace caisse::terminal_keys
