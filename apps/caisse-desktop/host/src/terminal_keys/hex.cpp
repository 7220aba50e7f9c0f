#include "terminal_keys/hex.hpp"

#include <sodium.h>

namespace caisse::terminal_keys {

std::string hex_encode(std::span<const unsigned char> bytes) {
    std::string out(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes.data(), bytes.size());
    out.pop_back();
    return out;
}

SecretBytes hex_encode_secret(std::span<const unsigned char> bytes) {
    // sodium_bin2hex runs in constant time and writes a terminating NUL.
    SecretBytes out(bytes.size() * 2 + 1);
    sodium_bin2hex(reinterpret_cast<char*>(out.data()), out.size(), bytes.data(), bytes.size());
    out.truncate(bytes.size() * 2);
    return out;
}

namespace {
// The value of one hex digit, or -1. Branch-free on the digit itself so the
// decoding time does not depend on the secret's characters.
int nibble(unsigned char c) {
    const int digit = c - '0';
    const int lower = (c | 0x20) - 'a' + 10;
    const int is_digit = ((digit >= 0) & (digit <= 9));
    const int is_letter = ((lower >= 10) & (lower <= 15));
    return (digit & -is_digit) | (lower & -is_letter) | ((is_digit | is_letter) - 1);
}
}  // namespace

Result<SecretBytes> hex_decode(std::string_view text) {
    if (text.size() % 2 != 0) return err("odd number of digits");
    SecretBytes out(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int high = nibble(static_cast<unsigned char>(text[2 * i]));
        const int low = nibble(static_cast<unsigned char>(text[2 * i + 1]));
        if (high < 0) return err("invalid character at position " + std::to_string(2 * i));
        if (low < 0) return err("invalid character at position " + std::to_string(2 * i + 1));
        out.data()[i] = static_cast<unsigned char>((high << 4) | low);
    }
    return out;
}

}  // namespace caisse::terminal_keys
