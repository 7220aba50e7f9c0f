/*
 * Turns bytes into standard base64 text and back with libsodium, reporting malformed text as an
 * error.
 */
#include "bridges/support.hpp"

#include <sodium.h>

namespace caisse::bridges {

std::string base64_encode(const std::uint8_t* data, std::size_t size) {
    const int variant = sodium_base64_VARIANT_ORIGINAL;
    std::string out(sodium_base64_encoded_len(size, variant), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, variant);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    // Room for the full groups of four characters plus a partial one: 8 characters give 2 * 3 + 3
    // = 9 bytes, cut to the decoded length below.
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return err("invalid base64 data");
    }
    out.resize(length);
    return out;
}

}  // namespace caisse::bridges
