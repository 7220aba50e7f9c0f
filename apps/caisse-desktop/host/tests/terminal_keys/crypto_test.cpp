/*
 * Checks Ed25519 signing and hex conversion from two sides: against fixed RFC 8032 vectors and
 * against OpenSSL as a second implementation. The signing tests turn a seed into a public key and
 * a signature, both as hex text, then pass those texts to openssl_verify with the raw message
 * bytes. The hex tests pin the lower-case output, the acceptance of either case on input and the
 * exact error texts. The tests share constant vectors and no changing state, so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "openssl_ed25519.hpp"
#include "terminal_keys/ed25519.hpp"
#include "terminal_keys/hex.hpp"

namespace caisse::terminal_keys {
namespace {

using testing::lower_hex;
using testing::openssl_public_key;
using testing::openssl_verify;
using testing::unhex;

// The span points into a local string that dies on return, so the returned Seed must hold its own
// copy of the bytes.
Seed seed_from_hex(std::string_view hex) {
    const std::string bytes = unhex(hex);
    return Seed(std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

// Every field is hex text. The message is too, since it stands for raw bytes: "72" is the single
// byte 0x72, not two characters.
struct Vector {
    const char* seed;
    const char* public_key;
    const char* message_hex;
    const char* signature;
};

// RFC 8032, section 7.1, tests 1 to 3.
const Vector rfc8032[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
     "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
     "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
     "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
};

TEST(terminal_keys_ed25519, matches_rfc8032_vectors) {
    for (const Vector& v : rfc8032) {
        SCOPED_TRACE(v.seed);
        const Seed seed = seed_from_hex(v.seed);
        const std::string message = unhex(v.message_hex);
        EXPECT_EQ(public_key_hex(seed), v.public_key);
        // Ed25519 signing is deterministic, so the signature can be compared digit for digit and
        // not just verified.
        EXPECT_EQ(sign_hex(seed, message), v.signature);
        EXPECT_TRUE(openssl_verify(v.public_key, v.signature, message));
    }
}

TEST(terminal_keys_ed25519, agrees_with_openssl_on_random_seeds) {
    // The explicit length 10 keeps the NUL and what follows it (3 + 1 + 6 bytes); built from the
    // bare literal, the string would stop at "nul".
    const std::string messages[] = {"", "a", std::string(1000, 'x'), std::string("nul\0inside", 10),
                                    "\xc3\xa9t\xc3\xa9"};
    for (int i = 0; i < 8; ++i) {
        auto seed = random_seed();
        ASSERT_TRUE(seed.ok()) << seed.error();
        const std::string seed_hex = std::string(hex_encode_secret(seed->bytes()).text());
        const std::string pk = public_key_hex(*seed);
        EXPECT_EQ(openssl_public_key(seed_hex), pk);
        for (const std::string& m : messages) {
            const std::string sig = sign_hex(*seed, m);
            // A signature is 64 bytes, hence 128 hex digits.
            ASSERT_EQ(sig.size(), 128u);
            EXPECT_TRUE(openssl_verify(pk, sig, m));
            // One extra byte must break verification, which also shows that the check above can
            // fail at all.
            EXPECT_FALSE(openssl_verify(pk, sig, m + "!"));
        }
    }
}

TEST(terminal_keys_ed25519, random_seeds_differ) {
    auto a = random_seed(), b = random_seed();
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(hex_encode(a->bytes()), hex_encode(b->bytes()));
}

TEST(terminal_keys_hex, encodes_lower_case) {
    const unsigned char bytes[] = {0x00, 0xab, 0xCD, 0xef, 0x19};
    EXPECT_EQ(hex_encode(bytes), "00abcdef19");
    EXPECT_EQ(hex_encode_secret(bytes).text(), "00abcdef19");
}

TEST(terminal_keys_hex, decodes_either_case) {
    struct Case {
        const char* text;
        const char* bytes_hex;  // lower-case form of the decoded bytes
    };
    const Case cases[] = {{"", ""}, {"00ff", "00ff"}, {"ABCDEF", "abcdef"}, {"aBcD09", "abcd09"}};
    for (const Case& c : cases) {
        auto decoded = hex_decode(c.text);
        ASSERT_TRUE(decoded.ok()) << c.text << ": " << decoded.error();
        // Re-encoded with the test's own lower_hex, so a mistake shared by hex_encode and
        // hex_decode cannot cancel itself out.
        EXPECT_EQ(lower_hex(decoded->text()), c.bytes_hex);
    }
}

TEST(terminal_keys_hex, rejects_non_hex_without_echoing_it) {
    struct Case {
        std::string text;
        std::string cause;
    };
    // Positions are byte offsets from zero: in "0123 4" the space is at 4. The length is even
    // there, so the odd-length error does not hide it.
    const Case cases[] = {
        {"abc", "odd number of digits"},
        {"0g", "invalid character at position 1"},
        {"g0", "invalid character at position 0"},
        {"0123 4", "invalid character at position 4"},
        {"00:1", "invalid character at position 2"},
        {"zz", "invalid character at position 0"},
        {std::string("0\0", 2), "invalid character at position 1"},
        {"\xc3\xa9", "invalid character at position 0"},
    };
    for (const Case& c : cases) {
        auto decoded = hex_decode(c.text);
        ASSERT_FALSE(decoded.ok()) << c.text;
        // The whole text is compared, so an error that quoted the rejected input would fail here.
        EXPECT_EQ(decoded.error(), c.cause);
    }
}

}  // namespace
}  // namespace caisse::terminal_keys
