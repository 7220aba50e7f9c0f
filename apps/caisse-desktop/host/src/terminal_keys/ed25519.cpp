#include "terminal_keys/ed25519.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "terminal_keys/hex.hpp"

namespace caisse::terminal_keys {

static_assert(Seed::size == crypto_sign_SEEDBYTES);

namespace {

// sodium_init opens the system random source; it fails only when that source
// is unusable. Safe to call from several threads and more than once.
bool sodium_ready() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The expanded secret key (seed followed by the public key) as libsodium
// wants it, wiped when it goes out of scope.
struct ExpandedKey {
    explicit ExpandedKey(const Seed& seed) : secret(crypto_sign_SECRETKEYBYTES) {
        sodium_ready();
        crypto_sign_seed_keypair(public_key.data(), secret.data(), seed.bytes().data());
    }
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
    SecretBytes secret;
};

}  // namespace

Seed::Seed(std::span<const unsigned char> bytes) : bytes_(size) {
    if (bytes.size() != size) throw std::invalid_argument("Ed25519 seed must be 32 bytes");
    std::copy(bytes.begin(), bytes.end(), bytes_.data());
}

Result<Seed> random_seed() {
    if (!sodium_ready()) return err("the system random source cannot be opened");
    Seed seed;
    randombytes_buf(seed.bytes().data(), Seed::size);
    return seed;
}

std::string public_key_hex(const Seed& seed) {
    const ExpandedKey key(seed);
    return hex_encode(key.public_key);
}

std::string sign_hex(const Seed& seed, std::span<const unsigned char> message) {
    const ExpandedKey key(seed);
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), key.secret.data());
    return hex_encode(signature);
}

std::string sign_hex(const Seed& seed, std::string_view message) {
    return sign_hex(
        seed, std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(message.data()), message.size()));
}

}  // namespace caisse::terminal_keys
