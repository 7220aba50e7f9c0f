/*
 * Runs the terminal key commands against an in-memory credential store and checks their answers,
 * error texts and effects on the store. The fixture gives each test a new FakeStore with a
 * TerminalKeyStore over it, and tests reach into the store to plant damaged secrets or make one
 * step fail. Public keys and signatures are checked through separate OpenSSL helpers, so the code
 * under test does not vouch for itself.
 */
#include "terminal_keys/commands.hpp"
#include "command_expect.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "framework/args.hpp"
#include "openssl_ed25519.hpp"

namespace caisse::terminal_keys {
namespace {

using testing::openssl_public_key;
using testing::openssl_verify;

// An in-memory credential store that counts its calls and fails on request.
class FakeStore final : public CredentialStore {
public:
    std::map<std::pair<std::string, std::string>, std::string> entries;
    // While one of these holds a text, its step returns that text as the error before touching
    // entries. They stay set until reset, so a test clears one before trying the next.
    std::optional<std::string> fail_open, fail_get, fail_set, fail_remove;
    // Failed calls count too, so zero proves that the store was never reached.
    int calls = 0;

    Result<void> open_entry(std::string_view, std::string_view) override {
        ++calls;
        if (fail_open) return err(*fail_open);
        return {};
    }
    Result<SecretBytes> get(std::string_view service, std::string_view account) override {
        ++calls;
        if (fail_get) return err(*fail_get);
        // Uses find because operator[] would create the missing entry and hide the no-entry error.
        auto it = entries.find(key(service, account));
        if (it == entries.end()) return err(std::string(no_entry_text));
        const auto* p = reinterpret_cast<const unsigned char*>(it->second.data());
        return SecretBytes(std::span<const unsigned char>(p, it->second.size()));
    }
    Result<void> set(std::string_view service, std::string_view account, std::string_view secret) override {
        ++calls;
        if (fail_set) return err(*fail_set);
        entries[key(service, account)] = std::string(secret);
        return {};
    }
    Result<void> remove(std::string_view service, std::string_view account) override {
        ++calls;
        if (fail_remove) return err(*fail_remove);
        // erase returns how many entries it removed, so 0 means there was nothing to delete.
        if (entries.erase(key(service, account)) == 0) return err(std::string(no_entry_text));
        return {};
    }

    // Gives direct access without raising calls. It creates an empty entry when the terminal has
    // none, so merely reading it makes a key appear to exist.
    std::string& secret_of(const std::string& terminal) { return entries[key("pelzo-caisse", terminal)]; }

private:
    static std::pair<std::string, std::string> key(std::string_view s, std::string_view a) {
        return {std::string(s), std::string(a)};
    }
};

class TerminalKeyCommands : public ::testing::Test {
protected:
    Result<Json> run(std::string_view command, const Json& args) {
        return run_terminal_key_command(command, args, keys);
    }
    Json ok(std::string_view command, const Json& args) { return testing::expect_ok(keys, command, args); }
    std::string fails(std::string_view command, const Json& args) {
        return testing::expect_failure(keys, command, args);
    }

    FakeStore store;
    // Built on store, so it must stay declared after it.
    TerminalKeyStore keys{store};
};

using terminal_keys_commands = TerminalKeyCommands;

TEST(terminal_keys_names, matches_the_five_names_exactly) {
    for (const char* name :
         {"generate_terminal_key", "has_terminal_key", "terminal_public_key", "delete_terminal_key", "sign_entry_hash"})
        EXPECT_TRUE(is_terminal_key_command(name)) << name;
    for (const char* name : {"Has_terminal_key", "has_terminal_key ", " has_terminal_key", "has_terminal",
                             "HAS_TERMINAL_KEY", "sign_entry_hash_", "frontend_ready", ""})
        EXPECT_FALSE(is_terminal_key_command(name)) << name;
    // The name has 16 characters and the length 17 takes in the zero byte, so a comparison that
    // stopped at the zero would wrongly match.
    EXPECT_FALSE(is_terminal_key_command(std::string_view("has_terminal_key\0", 17)));
}

TEST_F(terminal_keys_commands, argument_errors_name_the_first_bad_key_and_leave_the_store_alone) {
    struct Case {
        const char* command;
        Json args;
        const char* key;  // the key the error must name
    };
    // The cases cover a missing key, a wrong type, null, other spellings, and arguments that are
    // no object at all. When both arguments of sign_entry_hash are bad, as with only entryHashHex
    // set to 5, the error must name terminalId because it is read first.
    const Case cases[] = {
        {"has_terminal_key", Json::object(), "terminalId"},
        {"has_terminal_key", {{"terminalId", 7}}, "terminalId"},
        {"has_terminal_key", {{"terminalId", nullptr}}, "terminalId"},
        {"has_terminal_key", {{"terminal_id", "t"}}, "terminalId"},
        {"has_terminal_key", {{"TerminalId", "t"}}, "terminalId"},
        {"generate_terminal_key", Json(), "terminalId"},
        {"terminal_public_key", Json::array({"t"}), "terminalId"},
        {"delete_terminal_key", {{"terminalId", Json::array()}}, "terminalId"},
        {"sign_entry_hash", Json::object(), "terminalId"},
        {"sign_entry_hash", {{"entryHashHex", 5}}, "terminalId"},
        {"sign_entry_hash", {{"terminalId", "t"}}, "entryHashHex"},
        {"sign_entry_hash", {{"terminalId", "t"}, {"entryHashHex", 5}}, "entryHashHex"},
        {"sign_entry_hash", {{"terminalId", "t"}, {"entry_hash_hex", "ab"}}, "entryHashHex"},
    };
    // Plants a usable key, so a command that skipped its argument check could not fail merely
    // because the entry was missing.
    store.secret_of("t") = std::string(64, 'a');
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        store.calls = 0;
        // The expected text comes from ArgReader itself, which ties the commands to its wording
        // without repeating it here.
        const auto expected = framework::ArgReader(c.command, c.args).string(c.key);
        ASSERT_FALSE(expected.ok());
        EXPECT_EQ(fails(c.command, c.args), expected.error());
        EXPECT_EQ(store.calls, 0);
    }
}

TEST_F(terminal_keys_commands, key_lifecycle) {
    // The extra "unknown" member shows that arguments a command does not use are ignored.
    const Json id = {{"terminalId", "T1"}, {"unknown", 1}};
    EXPECT_EQ(ok("has_terminal_key", id), false);

    const Json pk = ok("generate_terminal_key", id);
    ASSERT_TRUE(pk.is_string());
    // The stored secret is the seed in lower-case hex, and the answer is its public key.
    const std::string secret = store.secret_of("T1");
    // A 32-byte seed takes 64 hex digits.
    EXPECT_EQ(secret.size(), 64u);
    EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(openssl_public_key(secret), pk.get<std::string>());

    EXPECT_EQ(ok("has_terminal_key", id), true);
    EXPECT_EQ(ok("terminal_public_key", id), pk);
    const std::string hash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    const Json sig = ok("sign_entry_hash", {{"terminalId", "T1"}, {"entryHashHex", hash}});
    // Verified over the hash text as passed in, not over the bytes it spells.
    EXPECT_TRUE(openssl_verify(pk.get<std::string>(), sig.get<std::string>(), hash));

    EXPECT_EQ(ok("delete_terminal_key", id), nullptr);
    EXPECT_EQ(ok("has_terminal_key", id), false);
    // Checks the store itself, since a false answer alone would not prove that the entry is gone.
    EXPECT_TRUE(store.entries.empty());
}

TEST_F(terminal_keys_commands, a_missing_key_answers_the_store_no_entry_text) {
    const Json id = {{"terminalId", "nobody"}};
    // The prefix names the store step that failed: reading and signing both fail at get, while
    // deletion fails at remove.
    EXPECT_EQ(fails("terminal_public_key", id), "keyring get error: No matching entry found in secure storage");
    EXPECT_EQ(fails("sign_entry_hash", {{"terminalId", "nobody"}, {"entryHashHex", "00"}}),
              "keyring get error: No matching entry found in secure storage");
    EXPECT_EQ(fails("delete_terminal_key", id), "keyring delete error: No matching entry found in secure storage");
}

TEST_F(terminal_keys_commands, the_account_is_the_terminal_id_exactly_as_received) {
    // These ids differ only in case, in spaces or by being empty. Five separate entries show that
    // none was trimmed, folded or rejected; any such change would merge two of them or make a
    // command fail.
    for (const char* id : {"T1", "t1", " T1", "T1 ", ""}) ok("generate_terminal_key", {{"terminalId", id}});
    ASSERT_EQ(store.entries.size(), 5u);
    for (const auto& [entry, secret] : store.entries) EXPECT_EQ(entry.first, "pelzo-caisse");
    EXPECT_EQ(store.entries.count({"pelzo-caisse", " T1"}), 1u);
    EXPECT_EQ(store.entries.count({"pelzo-caisse", ""}), 1u);
}

TEST_F(terminal_keys_commands, damaged_secrets_fail_to_load_but_still_count_as_a_key) {
    struct Case {
        std::string secret;
        std::string error;
    };
    // Every case is 64 digits or a small departure from it. 62 digits decode to 31 bytes and 66 to
    // 33, while 63 cannot be paired. With "zz" at 10 and 11 the first bad position is reported.
    // The leading space replaces a digit, so the length stays even and the character is what
    // fails.
    const std::string valid(64, '7');
    const Case cases[] = {
        {std::string(62, '7'), "invalid seed length: expected 32, got 31"},
        {std::string(66, '7'), "invalid seed length: expected 32, got 33"},
        {"", "invalid seed length: expected 32, got 0"},
        {std::string(63, '7'), "hex decode error: odd number of digits"},
        {valid.substr(0, 10) + "zz" + valid.substr(12), "hex decode error: invalid character at position 10"},
        {" " + valid.substr(1), "hex decode error: invalid character at position 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secret);
        store.secret_of("T") = c.secret;
        // The existence check does not decode the secret, so even an empty one answers true.
        EXPECT_EQ(ok("has_terminal_key", {{"terminalId", "T"}}), true);
        EXPECT_EQ(fails("terminal_public_key", {{"terminalId", "T"}}), c.error);
        EXPECT_EQ(fails("sign_entry_hash", {{"terminalId", "T"}, {"entryHashHex", "ab"}}), c.error);
    }
    // Generating again repairs it.
    const Json pk = ok("generate_terminal_key", {{"terminalId", "T"}});
    // Reading the key back proves that the damaged entry was replaced, not just that a new key was
    // answered.
    EXPECT_EQ(ok("terminal_public_key", {{"terminalId", "T"}}), pk);
}

TEST_F(terminal_keys_commands, an_upper_case_stored_seed_is_read) {
    const std::string seed = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
    std::string upper = seed;
    // Only the letters change, so both spellings stand for the same 32 bytes and must give the
    // same public key.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    store.secret_of("T") = upper;
    EXPECT_EQ(ok("terminal_public_key", {{"terminalId", "T"}}),
              "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
}

TEST_F(terminal_keys_commands, the_hash_text_is_signed_as_given) {
    const std::string pk = ok("generate_terminal_key", {{"terminalId", "T"}}).get<std::string>();
    auto sign = [&](const std::string& text) {
        return ok("sign_entry_hash", {{"terminalId", "T"}, {"entryHashHex", text}}).get<std::string>();
    };
    // Both spell the same two bytes, so differing signatures show that the characters themselves
    // are signed.
    const std::string lower = "ab01", upper = "AB01";
    // Ed25519 signatures are deterministic, so the same key and text must give the same result
    // twice.
    EXPECT_EQ(sign(lower), sign(lower));
    EXPECT_NE(sign(lower), sign(upper));
    // Empty text, surrounding whitespace and non-ASCII bytes are all accepted, since no hex check
    // is made on this argument.
    for (const std::string& text :
         {lower, upper, std::string(), std::string(" ab01\n"), std::string("not hex \xc3\xa9")}) {
        SCOPED_TRACE(text);
        const std::string sig = sign(text);
        // A signature is 64 bytes, hence 128 hex digits.
        EXPECT_EQ(sig.size(), 128u);
        EXPECT_EQ(sig.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_TRUE(openssl_verify(pk, sig, text));
    }
    // Not the decoded bytes.
    EXPECT_FALSE(openssl_verify(pk, sign(lower), "\xab\x01"));
}

TEST_F(terminal_keys_commands, store_failures_carry_their_step_prefix) {
    store.secret_of("T") = std::string(64, '1');
    const Json id = {{"terminalId", "T"}};
    const Json sign_args = {{"terminalId", "T"}, {"entryHashHex", "00"}};

    // Opening the entry comes first in every command, so this failure shows up in all of them. The
    // existence check has no error for it and answers false.
    store.fail_open = "bad name";
    EXPECT_EQ(fails("generate_terminal_key", id), "keyring entry error: bad name");
    EXPECT_EQ(fails("terminal_public_key", id), "keyring entry error: bad name");
    EXPECT_EQ(fails("sign_entry_hash", sign_args), "keyring entry error: bad name");
    EXPECT_EQ(fails("delete_terminal_key", id), "keyring entry error: bad name");
    EXPECT_EQ(ok("has_terminal_key", id), false);
    store.fail_open.reset();

    store.fail_get = "service unavailable";
    EXPECT_EQ(fails("terminal_public_key", id), "keyring get error: service unavailable");
    EXPECT_EQ(fails("sign_entry_hash", sign_args), "keyring get error: service unavailable");
    // A store that cannot be read also answers false here, so false does not prove that no key is
    // stored.
    EXPECT_EQ(ok("has_terminal_key", id), false);
    store.fail_get.reset();

    store.fail_set = "collection is locked";
    EXPECT_EQ(fails("generate_terminal_key", id), "keyring set error: collection is locked");
    // A failed write must leave the earlier secret in place, or the terminal would lose its
    // working key.
    EXPECT_EQ(store.secret_of("T"), std::string(64, '1'));
    store.fail_set.reset();

    store.fail_remove = "permission denied";
    EXPECT_EQ(fails("delete_terminal_key", id), "keyring delete error: permission denied");
    // A failed removal leaves the key stored.
    EXPECT_EQ(ok("has_terminal_key", id), true);
}

TEST_F(terminal_keys_commands, the_seed_never_appears_in_an_answer_or_error) {
    const std::string pk = ok("generate_terminal_key", {{"terminalId", "T"}}).get<std::string>();
    // A copy is taken because secret_of returns a reference and the entry is overwritten below.
    const std::string seed = store.secret_of("T");
    std::string answers = pk + ok("terminal_public_key", {{"terminalId", "T"}}).dump() +
                          ok("sign_entry_hash", {{"terminalId", "T"}, {"entryHashHex", seed}}).dump();
    // A damaged copy of it in the store.
    store.secret_of("T") = seed.substr(0, 20) + "x" + seed.substr(21);
    // The "x" at position 20 forces a decode error, whose text must not quote the secret.
    answers += fails("terminal_public_key", {{"terminalId", "T"}});
    // Cutting to 62 digits gives 31 bytes and so forces the length error.
    store.secret_of("T") = seed.substr(0, 62);
    answers += fails("sign_entry_hash", {{"terminalId", "T"}, {"entryHashHex", "00"}});
    // Looks for 16-digit pieces, so a partial leak is caught as well. Digits 0 to 15 and 40 to 55
    // are intact in both damaged copies, so an error that quoted either copy in full would be
    // found.
    EXPECT_EQ(answers.find(seed.substr(0, 16)), std::string::npos);
    EXPECT_EQ(answers.find(seed.substr(40, 16)), std::string::npos);
}

}  // namespace
}  // namespace caisse::terminal_keys
