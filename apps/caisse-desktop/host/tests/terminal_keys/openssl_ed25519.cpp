/*
 * Wraps OpenSSL's EVP interface so that tests can verify signatures and derive public keys from
 * hex text. Both entry points decode their input with unhex, build a raw Ed25519 key and release
 * it through a unique_ptr. OpenSSL failures become false or an empty optional, whereas hex of odd
 * length throws.
 */
#include "openssl_ed25519.hpp"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace caisse::terminal_keys::testing {

namespace {
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// The pointer is valid only while the string lives, so callers pass named strings.
const unsigned char* u8(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
}  // namespace

std::string unhex(std::string_view hex) {
    if (hex.size() % 2) throw std::invalid_argument("odd hex");
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

std::string lower_hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, so that c >> 4 stays within 0 to 15 for bytes from 0x80 up: 0xc3 gives "c" and
    // "3".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

bool openssl_verify(std::string_view public_key_hex, std::string_view signature_hex, std::string_view message) {
    const std::string pk = unhex(public_key_hex), sig = unhex(signature_hex), msg(message);
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, u8(pk), pk.size()));
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // No digest is named because Ed25519 does its own hashing; OpenSSL rejects one here.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), u8(sig), sig.size(), u8(msg), msg.size()) == 1;
}

std::optional<std::string> openssl_public_key(std::string_view seed_hex) {
    const std::string seed = unhex(seed_hex);
    // For Ed25519, OpenSSL's raw private key is the 32-byte seed.
    std::unique_ptr<EVP_PKEY, PkeyFree> key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, u8(seed), seed.size()));
    if (!key) return std::nullopt;
    unsigned char pk[32];
    std::size_t len = sizeof pk;
    // len goes in as the buffer size and comes back as the number of bytes written.
    if (EVP_PKEY_get_raw_public_key(key.get(), pk, &len) != 1 || len != sizeof pk) return std::nullopt;
    return lower_hex(std::string_view(reinterpret_cast<const char*>(pk), len));
}

}  // namespace caisse::terminal_keys::testing
