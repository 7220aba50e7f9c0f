/*
 * Verifies minisign signatures with libsodium. The base64 inputs are decoded to file texts, the
 * texts are split into lines and parsed into fixed-size fields, and verify_minisign then checks
 * the data first and the trusted comment second. A trusted comment is handed out by
 * verified_trusted_comment only after both checks pass; one taken directly from a parsed signature
 * has not been verified. The first failing step ends the chain with its own error text.
 */
#include "updater/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace caisse::updater {

namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// sodium_init answers 0 on first use, 1 when already initialised and -1 on failure. The static
// keeps the first outcome for the whole process, so a failure is not retried.
bool sodium_ready() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// Splits into lines, accepting "\r\n" too; a final newline ends the last line.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return out;
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
    if (!sodium_ready()) return err("the cryptography library could not be initialised");
    // Four characters carry three bytes, and the extra 3 covers an incomplete group. A
    // 56-character key line gets room for 45 bytes and is then cut to the 42 decoded.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t len = 0;
    const char* end = nullptr;
    // Given an end pointer, sodium stops at a foreign character without failing, so the end must
    // also be compared with the end of the text.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), " \t\r\n",
                          &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return err("invalid base64");
    out.resize(len);
    return out;
}

std::string key_id_text(const std::array<std::uint8_t, 8>& id) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    // Walks from the last byte to the first: the bytes 01 02 03 04 05 06 07 08 give
    // "0807060504030201".
    for (std::size_t i = id.size(); i-- > 0;) {
        s.push_back(digits[id[i] >> 4]);
        s.push_back(digits[id[i] & 0xF]);
    }
    return s;
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text) {
    auto lines = lines_of(file_text);
    // The line count is tested first, which makes the indexing valid. rfind from position 0
    // matches only at the start, so it acts as a prefix test.
    if (lines.size() != 2 || lines[0].rfind(untrusted_prefix, 0) != 0)
        return err("invalid public key: expected a comment line and a key line");
    auto raw = decode_base64(lines[1]);
    // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, which fixes the copy
    // offsets 2 and 10 below.
    if (!raw || raw->size() != 42) return err("invalid public key: the key line is not a minisign key");
    if (raw->compare(0, 2, "Ed") != 0) return err("invalid public key: unsupported algorithm");
    MinisignPublicKey key;
    std::memcpy(key.key_id.data(), raw->data() + 2, 8);
    std::memcpy(key.key.data(), raw->data() + 10, 32);
    return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
    auto lines = lines_of(file_text);
    if (lines.size() != 4 || lines[0].rfind(untrusted_prefix, 0) != 0 || lines[2].rfind(trusted_prefix, 0) != 0)
        return err("invalid signature: expected four lines with an untrusted and a trusted comment");
    auto raw = decode_base64(lines[1]);
    // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
    if (!raw || raw->size() != 74) return err("invalid signature: the signature line is not a minisign signature");
    MinisignSignature sig;
    if (raw->compare(0, 2, "Ed") == 0) {
        sig.algorithm = MinisignAlgorithm::Legacy;
    } else if (raw->compare(0, 2, "ED") == 0) {
        sig.algorithm = MinisignAlgorithm::Prehashed;
    } else {
        return err("invalid signature: unsupported algorithm");
    }
    std::memcpy(sig.key_id.data(), raw->data() + 2, 8);
    std::memcpy(sig.signature.data(), raw->data() + 10, 64);
    // Kept without its prefix, because the global signature covers only the text after it.
    sig.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
    auto global = decode_base64(lines[3]);
    if (!global || global->size() != 64) return err("invalid signature: the global signature line is malformed");
    std::memcpy(sig.global_signature.data(), global->data(), 64);
    return sig;
}

Result<void> verify_minisign(std::span<const std::uint8_t> data, const MinisignSignature& signature,
                             const MinisignPublicKey& key) {
    if (!sodium_ready()) return err("the cryptography library could not be initialised");
    // Compared first so that a signature by another key gets a message naming both ids instead of
    // a plain mismatch.
    if (signature.key_id != key.key_id)
        return err("the signature was made with another key (key id " + key_id_text(signature.key_id) + ", expected " +
                   key_id_text(key.key_id) + ")");

    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    std::span<const std::uint8_t> message = data;
    if (signature.algorithm == MinisignAlgorithm::Prehashed) {
        static_assert(crypto_generichash_BYTES_MAX == 64);
        // Unkeyed, at the full 64 bytes: a shorter digest would be a different BLAKE2b value and
        // no prehashed signature would match.
        crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
        message = digest;
    }
    if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(), key.key.data()) != 0)
        return err("the update's signature does not match its content");

    // Rebuilds the signed message: the 64 raw signature bytes directly followed by the comment,
    // with no separator. This ties the comment to this very signature, so one from another release
    // cannot be swapped in.
    std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(), key.key.data()) !=
        0)
        return err("the update's signature has an altered trusted comment");
    return {};
}

Result<void> verify_minisign_base64(std::span<const std::uint8_t> data, std::string_view signature_b64,
                                    std::string_view public_key_b64) {
    // Runs the full check and drops the comment, so both entry points accept exactly the same
    // input.
    auto comment = verified_trusted_comment(data, signature_b64, public_key_b64);
    if (!comment) return err(comment.error());
    return {};
}

Result<std::string> verified_trusted_comment(std::span<const std::uint8_t> data, std::string_view signature_b64,
                                             std::string_view public_key_b64) {
    if (public_key_b64.empty()) return err("no public key is configured to verify updates");
    // Base64 is nested here: this layer yields the file's text, whose key line the parser decodes
    // again. The key is handled before the signature, so when both are malformed the key is
    // reported.
    auto key_text = decode_base64(public_key_b64);
    if (!key_text) return err("invalid public key: invalid base64");
    auto key = parse_minisign_public_key(*key_text);
    if (!key) return err(key.error());
    auto sig_text = decode_base64(signature_b64);
    if (!sig_text) return err("invalid signature: invalid base64");
    auto sig = parse_minisign_signature(*sig_text);
    if (!sig) return err(sig.error());
    auto verified = verify_minisign(data, *sig, *key);
    if (!verified) return err(verified.error());
    return std::move(sig->trusted_comment);
}

}  // namespace caisse::updater
