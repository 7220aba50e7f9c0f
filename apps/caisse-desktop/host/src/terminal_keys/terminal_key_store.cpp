/*
 * Backs per-terminal Ed25519 operations with the credential store. generate writes a fresh seed as
 * hex text, and load_seed is the way back for public_key and sign: it reads, decodes and
 * length-checks that text, so a damaged entry fails there before a key is derived from it. Store
 * reads, writes and deletions come after an open_entry call, which gives a failing entry its own
 * error prefix.
 */
#include "terminal_keys/terminal_key_store.hpp"

#include "terminal_keys/hex.hpp"

namespace caisse::terminal_keys {

namespace {
std::string failed(std::string_view prefix, std::string_view cause) {
    std::string text(prefix);
    text.append(cause);
    return text;
}
}  // namespace

Result<std::string> TerminalKeyStore::generate(std::string_view terminal_id) {
    auto seed = random_seed();
    if (!seed) return err(failed("getrandom error: ", seed.error()));
    // The hex form is as secret as the seed itself, so it stays in SecretBytes and not in a plain
    // std::string.
    const SecretBytes secret = hex_encode_secret(seed->bytes());
    if (auto opened = store_.open_entry(key_service, terminal_id); !opened)
        return err(failed("keyring entry error: ", opened.error()));
    if (auto stored = store_.set(key_service, terminal_id, secret.text()); !stored)
        return err(failed("keyring set error: ", stored.error()));
    // Derived from the seed still in memory, and reached only once the store has accepted it, so a
    // caller never gets the public key of an unsaved seed.
    return public_key_hex(*seed);
}

bool TerminalKeyStore::has_key(std::string_view terminal_id) {
    if (!store_.open_entry(key_service, terminal_id)) return false;
    // An entry with malformed hex still gives true here, while public_key and sign fail on it.
    return store_.get(key_service, terminal_id).ok();
}

Result<Seed> TerminalKeyStore::load_seed(std::string_view terminal_id) {
    if (auto opened = store_.open_entry(key_service, terminal_id); !opened)
        return err(failed("keyring entry error: ", opened.error()));
    auto secret = store_.get(key_service, terminal_id);
    if (!secret) return err(failed("keyring get error: ", secret.error()));
    auto bytes = hex_decode(secret->text());
    if (!bytes) return err(failed("hex decode error: ", bytes.error()));
    // 62 hex digits decode to 31 bytes and end here with "got 31". The 32 in the text is written
    // out and must follow any change of Seed::size.
    if (bytes->size() != Seed::size)
        return err("invalid seed length: expected 32, got " + std::to_string(bytes->size()));
    return Seed(bytes->span());
}

Result<std::string> TerminalKeyStore::public_key(std::string_view terminal_id) {
    auto seed = load_seed(terminal_id);
    if (!seed) return err(std::move(seed).error());
    return public_key_hex(*seed);
}

Result<void> TerminalKeyStore::remove(std::string_view terminal_id) {
    if (auto opened = store_.open_entry(key_service, terminal_id); !opened)
        return err(failed("keyring entry error: ", opened.error()));
    if (auto removed = store_.remove(key_service, terminal_id); !removed)
        return err(failed("keyring delete error: ", removed.error()));
    return {};
}

Result<std::string> TerminalKeyStore::sign(std::string_view terminal_id, std::string_view entry_hash_hex) {
    auto seed = load_seed(terminal_id);
    if (!seed) return err(std::move(seed).error());
    return sign_hex(*seed, entry_hash_hex);
}

}  // namespace caisse::terminal_keys
