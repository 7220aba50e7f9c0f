#include <libsecret/secret.h>

#include <cstring>
#include <memory>
#include <string>

#include "terminal_keys/credential_store.hpp"

namespace caisse::terminal_keys {

namespace {

// Items are found by their service and account attributes alone (not by the
// schema name), so entries written or removed with the system's own tools
// (secret-tool, Seahorse) are the same entries.
const SecretSchema* schema() {
    static const SecretSchema s = [] {
        SecretSchema v{};
        v.name = "com.pelzo.caisse.Credential";
        v.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        v.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        v.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return v;
    }();
    return &s;
}

struct ErrorFree {
    void operator()(GError* e) const noexcept { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// secret_password_free wipes the text before freeing it.
struct PasswordFree {
    void operator()(gchar* p) const noexcept { secret_password_free(p); }
};
using PasswordPtr = std::unique_ptr<gchar, PasswordFree>;

std::string cause(const ErrorPtr& error) {
    return error && error->message ? std::string(error->message) : std::string("unknown Secret Service failure");
}

// D-Bus carries attributes as UTF-8 strings and libsecret takes them as C
// strings: a NUL would silently cut the account short (and alias another
// terminal's entry), invalid UTF-8 would be refused deep inside GLib.
bool valid_attribute(std::string_view value) {
    return g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr);
}

class SecretServiceStore final : public CredentialStore {
public:
    Result<void> open_entry(std::string_view service, std::string_view account) override {
        if (!valid_attribute(service)) return err("the service name is not UTF-8 text without NUL characters");
        if (!valid_attribute(account)) return err("the account name is not UTF-8 text without NUL characters");
        return {};
    }

    Result<SecretBytes> get(std::string_view service, std::string_view account) override {
        if (auto ok = open_entry(service, account); !ok) return err(ok.error());
        const std::string s(service), a(account);
        GError* raw = nullptr;
        // Non-pageable memory: the secret is never written to swap.
        PasswordPtr password(secret_password_lookup_nonpageable_sync(schema(), nullptr, &raw, "service", s.c_str(),
                                                                     "account", a.c_str(), nullptr));
        ErrorPtr error(raw);
        if (error) return err(cause(error));
        if (!password) return err(std::string(no_entry_text));
        const auto* bytes = reinterpret_cast<const unsigned char*>(password.get());
        return SecretBytes(std::span<const unsigned char>(bytes, std::strlen(password.get())));
    }

    Result<void> set(std::string_view service, std::string_view account, std::string_view secret) override {
        if (auto ok = open_entry(service, account); !ok) return err(ok.error());
        const std::string s(service), a(account);
        if (secret.find('\0') != std::string_view::npos) return err("the secret contains a NUL character");
        const std::string label = s + ": " + a;
        // libsecret wants a C string; keep that copy in a wiped buffer.
        SecretBytes text(secret.size() + 1);
        std::memcpy(text.data(), secret.data(), secret.size());
        text.data()[secret.size()] = '\0';
        GError* raw = nullptr;
        const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                           reinterpret_cast<const gchar*>(text.data()), nullptr, &raw,
                                                           "service", s.c_str(), "account", a.c_str(), nullptr);
        ErrorPtr error(raw);
        if (!stored) return err(cause(error));
        return {};
    }

    Result<void> remove(std::string_view service, std::string_view account) override {
        if (auto ok = open_entry(service, account); !ok) return err(ok.error());
        const std::string s(service), a(account);
        GError* raw = nullptr;
        const gboolean removed =
            secret_password_clear_sync(schema(), nullptr, &raw, "service", s.c_str(), "account", a.c_str(), nullptr);
        ErrorPtr error(raw);
        if (error) return err(cause(error));
        if (!removed) return err(std::string(no_entry_text));
        return {};
    }
};

}  // namespace

std::unique_ptr<CredentialStore> make_secret_service_store() { return std::make_unique<SecretServiceStore>(); }

}  // namespace caisse::terminal_keys
