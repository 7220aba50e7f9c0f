/*
 * Runs the updater's signature parsing and checking against signatures made by the separate
 * minisign command, so the two implementations check each other. Two key pairs are generated once
 * and shared by the tests; most tests sign the same package, alter one thing and expect a specific
 * refusal. The messages are compared as well, which shows that the intended check refused the
 * input and not an earlier one.
 */
#include <gtest/gtest.h>

#include <memory>

#include "support.hpp"
#include "updater/minisign.hpp"

namespace caisse::updater {
namespace {

using testing::base64;
using testing::bytes_of;
using testing::MinisignKey;

class Minisign : public ::testing::Test {
protected:
    // Each key costs a run of the minisign process, so both are made once for the suite. Tests
    // only sign with them and must not replace them.
    static void SetUpTestSuite() {
        key = std::make_unique<MinisignKey>();
        other = std::make_unique<MinisignKey>();
    }
    static void TearDownTestSuite() {
        key.reset();
        other.reset();
    }
    static inline std::unique_ptr<MinisignKey> key;
    static inline std::unique_ptr<MinisignKey> other;

    // Takes the signature file as plain text and wraps it in base64, the form
    // verify_minisign_base64 expects. The default argument is evaluated at each call, so it
    // dereferences key after SetUpTestSuite has filled it.
    static Result<void> verify(std::string_view data, const std::string& sig_file, const MinisignKey& k = *key) {
        return verify_minisign_base64(bytes_of(data), base64(sig_file), k.public_key_base64());
    }
};

// The bytes 0x01, 0x02 and 0xff make sure that content is handled as binary, not as text.
const std::string package = "the release package \x01\x02\xff";

TEST_F(Minisign, AcceptsBothAlgorithmsFromTheReferenceTool) {
    for (bool legacy : {false, true}) {
        std::string sig = key->sign(package, legacy);
        auto parsed = parse_minisign_signature(sig);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(parsed->algorithm, legacy ? MinisignAlgorithm::Legacy : MinisignAlgorithm::Prehashed);
        auto r = verify(package, sig);
        EXPECT_TRUE(r) << (legacy ? "legacy: " : "prehashed: ") << r.error();
    }
}

TEST_F(Minisign, RefusesAnyChangedByte) {
    for (bool legacy : {false, true}) {
        std::string sig = key->sign(package, legacy);
        // First, middle and last byte: offsets 0, 11 and 22 of the 23-byte package. Flipping the
        // lowest bit always changes the byte.
        for (std::size_t at : {std::size_t{0}, package.size() / 2, package.size() - 1}) {
            std::string tampered = package;
            tampered[at] ^= 0x01;
            auto r = verify(tampered, sig);
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), "the update's signature does not match its content");
        }
        EXPECT_FALSE(verify(package + "x", sig));
    }
}

TEST_F(Minisign, RefusesAnAlteredTrustedComment) {
    std::string sig = key->sign(package, false, "timestamp:1\tfile:pelzo-1.115.0");
    std::string tampered = sig;
    // The replacement has the same length, so only the comment's content changes and the file
    // keeps its layout.
    tampered.replace(tampered.find("1.115.0"), 7, "1.999.0");
    auto r = verify(package, tampered);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "the update's signature has an altered trusted comment");
    // The untouched signature still passes, so the refusal above comes from the edit alone.
    EXPECT_TRUE(verify(package, sig));
}

TEST_F(Minisign, RefusesAnotherKey) {
    auto r = verify(package, other->sign(package));
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("another key"), std::string::npos) << r.error();
}

TEST_F(Minisign, KeyIdIsNotTheOnlyCheck) {
    // A signature by another key relabelled with our key id still fails.
    auto ours = parse_minisign_public_key(*decode_base64(key->public_key_base64()));
    auto theirs = parse_minisign_signature(other->sign(package));
    ASSERT_TRUE(ours && theirs);
    // With equal ids the key id comparison passes, and only the cryptographic check is left to
    // refuse.
    theirs->key_id = ours->key_id;
    auto r = verify_minisign(bytes_of(package), *theirs, *ours);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "the update's signature does not match its content");
}

TEST_F(Minisign, ReadsTheKeyIdAsTheToolPrintsIt) {
    std::string file = *decode_base64(key->public_key_base64());
    auto parsed = parse_minisign_public_key(file);
    ASSERT_TRUE(parsed);
    std::string id = key_id_text(parsed->key_id);
    ASSERT_EQ(id.size(), 16u);
    // The tool prints the id as a hexadecimal number, without leading zeros.
    std::string first_line = file.substr(0, file.find('\n'));
    // The printed id is the last word of the key file's comment line. Both texts are compared as
    // numbers because ours is padded to 16 digits and the printed one may be shorter.
    std::string printed = first_line.substr(first_line.rfind(' ') + 1);
    EXPECT_EQ(std::stoull(id, nullptr, 16), std::stoull(printed, nullptr, 16)) << id << " vs " << printed;
}

TEST_F(Minisign, RefusesMalformedFiles) {
    std::string sig = key->sign(package);
    // Rebuilds the signature file without the line at zero-based index drop. It relies on the file
    // ending in a newline: if find returned npos, nl + 1 would wrap to 0 and the loop would start
    // again.
    auto lines = [&](int drop) {
        std::string out;
        int i = 0;
        for (std::size_t pos = 0; pos < sig.size();) {
            std::size_t nl = sig.find('\n', pos);
            if (i++ != drop) out += sig.substr(pos, nl - pos + 1);
            pos = nl + 1;
        }
        return out;
    };
    std::string bad_algo = sig;
    {
        std::size_t l1 = sig.find('\n') + 1;
        std::string raw = *decode_base64(sig.substr(l1, sig.find('\n', l1) - l1));
        // The decoded second line starts with the two-letter algorithm name, so "ED" becomes "EX"
        // while the key id and signature bytes after it stay valid.
        raw[1] = 'X';
        bad_algo = sig.substr(0, l1) + base64(raw) + sig.substr(sig.find('\n', l1));
    }
    for (const std::string& bad : {std::string(""), lines(0), lines(2), lines(3), bad_algo,
                                   std::string("untrusted comment: x\n!!!!\ntrusted comment: y\nAAAA\n")}) {
        auto r = verify(package, bad);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().rfind("invalid signature", 0), 0u) << r.error();
    }
    auto no_key = verify_minisign_base64(bytes_of(package), base64(sig), "");
    ASSERT_FALSE(no_key);
    EXPECT_EQ(no_key.error(), "no public key is configured to verify updates");
    EXPECT_FALSE(verify_minisign_base64(bytes_of(package), base64(sig), base64("untrusted comment: k\nAAAA\n")));
    EXPECT_FALSE(verify_minisign_base64(bytes_of(package), "not base64!", key->public_key_base64()));
}

}  // namespace
}  // namespace caisse::updater
