#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/result.hpp"

namespace caisse::updater {

// A minisign public key: "Ed", the 8-byte key id and the Ed25519 key.
struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

enum class MinisignAlgorithm {
    Legacy,     // "Ed": the signature covers the file itself
    Prehashed,  // "ED": the signature covers BLAKE2b-512 of the file
};

struct MinisignSignature {
    MinisignAlgorithm algorithm = MinisignAlgorithm::Prehashed;
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// The text of a public key file (comment line, base64 line).
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text);
// The text of a signature file (four lines).
Result<MinisignSignature> parse_minisign_signature(std::string_view file_text);

// Standard base64 (whitespace ignored) to bytes, as text.
Result<std::string> decode_base64(std::string_view text);

// Key id in the order minisign prints it (16 hexadecimal digits, little-endian), lower case.
std::string key_id_text(const std::array<std::uint8_t, 8>& id);

// Checks the key id, the signature of the data and the global signature
// over signature || trusted comment.
Result<void> verify_minisign(std::span<const std::uint8_t> data, const MinisignSignature& signature,
                             const MinisignPublicKey& key);

// As the updater gets them: both files base64-encoded.
Result<void> verify_minisign_base64(std::span<const std::uint8_t> data, std::string_view signature_b64,
                                    std::string_view public_key_b64);
// The same check, answering the trusted comment it verified.
Result<std::string> verified_trusted_comment(std::span<const std::uint8_t> data, std::string_view signature_b64,
                                             std::string_view public_key_b64);

}  // namespace caisse::updater
