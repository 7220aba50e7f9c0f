#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "framework/result.hpp"
#include "terminal_keys/secret_bytes.hpp"

namespace caisse::terminal_keys {

// The 32-byte Ed25519 seed (RFC 8032 private key). Wiped when destroyed.
class Seed {
public:
    static constexpr std::size_t size = 32;

    Seed() : bytes_(size) {}
    // The bytes must be exactly `size` long (a programming error otherwise).
    explicit Seed(std::span<const unsigned char> bytes);

    std::span<unsigned char, size> bytes() noexcept { return std::span<unsigned char, size>(bytes_.data(), size); }
    std::span<const unsigned char, size> bytes() const noexcept {
        return std::span<const unsigned char, size>(bytes_.data(), size);
    }

private:
    SecretBytes bytes_;
};

// A fresh seed from the system random source; the cause on failure.
Result<Seed> random_seed();

// The public key of the seed as 64 lower-case hex digits.
std::string public_key_hex(const Seed& seed);

// The pure Ed25519 signature (R then S) of the message under the seed, as 128
// lower-case hex digits.
std::string sign_hex(const Seed& seed, std::span<const unsigned char> message);
std::string sign_hex(const Seed& seed, std::string_view message);

}  // namespace caisse::terminal_keys
