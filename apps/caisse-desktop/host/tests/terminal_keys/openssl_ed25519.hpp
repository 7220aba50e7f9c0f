#pragma once

#include <optional>
#include <string>
#include <string_view>

// Ed25519 through OpenSSL, as an implementation independent of the one under
// test. Keys and signatures are hex texts as the commands answer them.
namespace caisse::terminal_keys::testing {

// True when the signature verifies (RFC 8032, pure Ed25519) over the bytes.
bool openssl_verify(std::string_view public_key_hex, std::string_view signature_hex, std::string_view message);

// The public key OpenSSL derives from a 32-byte seed given in hex.
std::optional<std::string> openssl_public_key(std::string_view seed_hex);

// Plain hex helpers for test data.
std::string unhex(std::string_view hex);
std::string lower_hex(std::string_view bytes);

}  // namespace caisse::terminal_keys::testing
