// Against a real Secret Service. Run through scripts/with-keyring.sh, which
// provides a private session bus and a throwaway, unlocked keyring.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "command_expect.hpp"
#include "openssl_ed25519.hpp"
#include "terminal_keys/commands.hpp"

// POSIX leaves this declaration to the program. Handing it to posix_spawnp gives the child the
// same environment, through which it finds the test's session bus.
extern char** environ;

namespace caisse::terminal_keys {
namespace {

using testing::openssl_public_key;
using testing::openssl_verify;

// Shared tail of the errors for a missing entry; the prefix in front of it tells a failed get from
// a failed delete.
const std::string no_entry = "No matching entry found in secure storage";

// Closes its descriptor on scope exit, so the early returns of run_program leak nothing; -1 means
// there is nothing to close.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// A status of -1 means that the program did not start or did not exit normally.
struct Output {
    int status = -1;
    std::string out;
};

// Runs a program (looked up on PATH) and collects its standard output.
Output run_program(const std::vector<std::string>& argv) {
    std::array<int, 2> p{};
    if (::pipe(p.data()) != 0) return {};
    Fd read_end{p[0]}, write_end{p[1]};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, so what it prints arrives at
    // read_end here.
    posix_spawn_file_actions_adddup2(&actions, write_end.fd, STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, read_end.fd);
    std::vector<char*> args;
    // posix_spawnp wants non-const pointers. They point into argv's strings, which outlive the
    // call, and the list must end with a null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {};
    ::close(write_end.fd);
    // The parent's write end has to be closed before the read loop, or read would never report end
    // of file. Setting -1 keeps the destructor from closing the same number again.
    write_end.fd = -1;
    Output result;
    char buf[512];
    // Drain the pipe before waiting: a child with more output than the pipe holds would block on
    // its write while the parent blocked in waitpid.
    for (ssize_t n; (n = ::read(read_end.fd, buf, sizeof buf)) > 0;)
        result.out.append(buf, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The exit code has meaning only after a normal exit; a child killed by a signal is reported
    // as -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// One command in a separate host process.
std::string in_other_process(const std::string& command, const Json& args) {
    // Only the printed text is returned, final newline included. A failed command therefore shows
    // up as "error ..." in the comparison, not as a status.
    return run_program({TERMINAL_KEYS_CLI, command, args.dump()}).out;
}

// Each test gets fresh store objects, but the entries live in the keyring and remain after the
// fixture is gone. Ids from id() are what keeps the tests apart.
class TerminalKeysKeyring : public ::testing::Test {
protected:
    // Ids unique to the test, so the cases never see each other's entries.
    std::string id(const std::string& name) const {
        // The running test's name is the prefix, as in "generate_sign_and_delete/till".
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(info->name()) + "/" + name;
    }
    Result<Json> run(std::string_view command, const Json& args) {
        return run_terminal_key_command(command, args, keys);
    }
    Json ok(std::string_view command, const Json& args) { return testing::expect_ok(keys, command, args); }
    std::string fails(std::string_view command, const Json& args) {
        return testing::expect_failure(keys, command, args);
    }
    std::string generate(const std::string& terminal) {
        return ok("generate_terminal_key", {{"terminalId", terminal}}).get<std::string>();
    }
    std::string sign(const std::string& terminal, const std::string& text) {
        return ok("sign_entry_hash", {{"terminalId", terminal}, {"entryHashHex", text}}).get<std::string>();
    }

    // Must be declared before keys, which is built from *store; members are initialised in
    // declaration order and destroyed in reverse.
    std::unique_ptr<CredentialStore> store = make_secret_service_store();
    TerminalKeyStore keys{*store};
};

using terminal_keys_keyring = TerminalKeysKeyring;

TEST_F(terminal_keys_keyring, an_unknown_terminal_has_no_key) {
    const Json t = {{"terminalId", id("never-seen")}};
    // A missing key is an ordinary false here, while the commands that need the key answer with an
    // error.
    EXPECT_EQ(ok("has_terminal_key", t), false);
    EXPECT_EQ(fails("terminal_public_key", t), "keyring get error: " + no_entry);
    EXPECT_EQ(fails("sign_entry_hash", {{"terminalId", id("never-seen")}, {"entryHashHex", "00"}}),
              "keyring get error: " + no_entry);
    EXPECT_EQ(fails("delete_terminal_key", t), "keyring delete error: " + no_entry);
}

TEST_F(terminal_keys_keyring, generate_sign_and_delete) {
    const std::string t = id("till");
    const std::string pk = generate(t);
    EXPECT_EQ(ok("has_terminal_key", {{"terminalId", t}}), true);
    EXPECT_EQ(ok("terminal_public_key", {{"terminalId", t}}), pk);

    const std::string hash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    // The same hash value with its letters in upper case. Both spellings decode to equal bytes, so
    // differing signatures show that the text itself is signed, not the decoded hash.
    std::string upper = hash;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string sig = sign(t, hash);
    EXPECT_TRUE(openssl_verify(pk, sig, hash));
    EXPECT_EQ(sign(t, hash), sig);
    const std::string sig_upper = sign(t, upper);
    EXPECT_NE(sig_upper, sig);
    EXPECT_TRUE(openssl_verify(pk, sig_upper, upper));

    EXPECT_EQ(ok("delete_terminal_key", {{"terminalId", t}}), nullptr);
    EXPECT_EQ(ok("has_terminal_key", {{"terminalId", t}}), false);
    // Deleting is not idempotent: the second attempt reports the missing entry.
    EXPECT_EQ(fails("delete_terminal_key", {{"terminalId", t}}), "keyring delete error: " + no_entry);
}

TEST_F(terminal_keys_keyring, the_entry_is_the_seed_in_hex_under_pelzo_caisse) {
    const std::string t = id("till");
    const std::string pk = generate(t);
    // Read back with the system's own tool: same attributes, plain hex text.
    const Output looked_up = run_program({"secret-tool", "lookup", "service", "pelzo-caisse", "account", t});
    ASSERT_EQ(looked_up.status, 0);
    const std::string& secret = looked_up.out;
    // 32 seed bytes make 64 digits; a stored trailing newline would give 65 and fail.
    ASSERT_EQ(secret.size(), 64u);
    EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
    // OpenSSL derives the same public key from the stored text, so the entry is the seed itself
    // and not some other 32-byte form of the key.
    EXPECT_EQ(openssl_public_key(secret), pk);
    // And removed with it, the key is gone for the host too.
    ASSERT_EQ(run_program({"secret-tool", "clear", "service", "pelzo-caisse", "account", t}).status, 0);
    EXPECT_EQ(ok("has_terminal_key", {{"terminalId", t}}), false);
}

TEST_F(terminal_keys_keyring, a_new_key_replaces_the_old_one) {
    const std::string t = id("till");
    const std::string old_pk = generate(t);
    const std::string old_sig = sign(t, "entry");
    // Generating for an id that already has a key succeeds and overwrites it. Signatures made with
    // the old key no longer match the public key that the terminal now reports.
    const std::string new_pk = generate(t);
    EXPECT_NE(new_pk, old_pk);
    EXPECT_EQ(ok("terminal_public_key", {{"terminalId", t}}), new_pk);
    EXPECT_FALSE(openssl_verify(new_pk, old_sig, "entry"));
    EXPECT_TRUE(openssl_verify(new_pk, sign(t, "entry"), "entry"));
}

TEST_F(terminal_keys_keyring, keys_outlive_the_process_that_made_them) {
    const std::string t = id("till");
    const std::string generated = in_other_process("generate_terminal_key", {{"terminalId", t}});
    // rfind with position 0 is a prefix test. Past the three characters of "ok " the rest is a
    // quoted JSON string, and the parser accepts the newline after it.
    ASSERT_EQ(generated.rfind("ok \"", 0), 0u) << generated;
    const std::string pk = Json::parse(generated.substr(3)).get<std::string>();

    EXPECT_EQ(in_other_process("has_terminal_key", {{"terminalId", t}}), "ok true\n");
    EXPECT_EQ(in_other_process("terminal_public_key", {{"terminalId", t}}), "ok \"" + pk + "\"\n");
    const std::string signed_out = in_other_process("sign_entry_hash", {{"terminalId", t}, {"entryHashHex", "abc"}});
    ASSERT_EQ(signed_out.rfind("ok \"", 0), 0u) << signed_out;
    EXPECT_TRUE(openssl_verify(pk, Json::parse(signed_out.substr(3)).get<std::string>(), "abc"));
    // This process reads a key that it did not generate, and below it sees the deletion made by
    // another one.
    EXPECT_EQ(ok("terminal_public_key", {{"terminalId", t}}), pk);

    EXPECT_EQ(in_other_process("delete_terminal_key", {{"terminalId", t}}), "ok null\n");
    EXPECT_EQ(ok("has_terminal_key", {{"terminalId", t}}), false);
}

TEST_F(terminal_keys_keyring, damaged_secrets) {
    struct Case {
        std::string secret;
        std::string error;
    };
    // Each case fails at a different step: 62 digits decode well but give 31 bytes, 63 cannot be
    // paired, and 32 + 8 + 24 = 64 has the right length but an "n" at offset 32.
    const Case cases[] = {
        {std::string(62, 'a'), "invalid seed length: expected 32, got 31"},
        {std::string(63, 'a'), "hex decode error: odd number of digits"},
        {std::string(32, 'a') + "not hex!" + std::string(24, 'a'),
         "hex decode error: invalid character at position 32"},
    };
    const std::string t = id("till");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secret);
        // Written through the credential store directly, since the key commands offer no way to
        // choose the secret.
        ASSERT_TRUE(store->set("pelzo-caisse", t, c.secret).ok());
        // Only the presence of an entry counts here; its content is first judged when the key is
        // used.
        EXPECT_EQ(ok("has_terminal_key", {{"terminalId", t}}), true);
        EXPECT_EQ(fails("terminal_public_key", {{"terminalId", t}}), c.error);
        EXPECT_EQ(fails("sign_entry_hash", {{"terminalId", t}, {"entryHashHex", "00"}}), c.error);
    }
}

TEST_F(terminal_keys_keyring, terminals_have_independent_keys) {
    // Case, spaces and the empty id are all distinct accounts.
    const std::vector<std::string> terminals = {id("A"), id("a"), id("A") + " ", " " + id("A"), ""};
    std::vector<std::string> pks;
    // All keys are generated before the first one is read back, so two ids that shared an account
    // would show up as an overwritten key.
    for (const std::string& t : terminals) pks.push_back(generate(t));
    for (std::size_t i = 0; i < terminals.size(); ++i) {
        SCOPED_TRACE("terminal '" + terminals[i] + "'");
        EXPECT_EQ(ok("terminal_public_key", {{"terminalId", terminals[i]}}), pks[i]);
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(pks[i], pks[j]);
    }
    ok("delete_terminal_key", {{"terminalId", terminals[0]}});
    EXPECT_EQ(ok("has_terminal_key", {{"terminalId", terminals[0]}}), false);
    for (std::size_t i = 1; i < terminals.size(); ++i)
        EXPECT_EQ(ok("terminal_public_key", {{"terminalId", terminals[i]}}), pks[i]);
    // The empty id does not carry the test's name, so its entry is removed by hand to keep it from
    // other tests.
    ok("delete_terminal_key", {{"terminalId", ""}});
}

TEST_F(terminal_keys_keyring, an_id_with_a_nul_is_refused_instead_of_cut_short) {
    const std::string t = id("till");
    // Cut at the NUL, this id would equal t, and generating or deleting with it would hit t's key.
    const std::string with_nul = t + std::string(1, '\0') + "x";
    const std::string pk = generate(t);
    const std::string error = fails("generate_terminal_key", {{"terminalId", with_nul}});
    EXPECT_EQ(error.rfind("keyring entry error: ", 0), 0u) << error;
    // The has command answers false for such an id, while generate and delete report an entry
    // error.
    EXPECT_EQ(ok("has_terminal_key", {{"terminalId", with_nul}}), false);
    EXPECT_EQ(fails("delete_terminal_key", {{"terminalId", with_nul}}).rfind("keyring entry error: ", 0), 0u);
    // The refused commands left the key of the shorter id unchanged.
    EXPECT_EQ(ok("terminal_public_key", {{"terminalId", t}}), pk);
}

}  // namespace
}  // namespace caisse::terminal_keys
