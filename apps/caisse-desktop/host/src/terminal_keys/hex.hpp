#pragma once

#include <span>
#include <string>
#include <string_view>

#include "framework/result.hpp"
#include "terminal_keys/secret_bytes.hpp"

namespace caisse::terminal_keys {

// Lower-case hexadecimal of public values (keys, signatures).
std::string hex_encode(std::span<const unsigned char> bytes);

// Lower-case hexadecimal of secret bytes, in a buffer that is wiped.
SecretBytes hex_encode_secret(std::span<const unsigned char> bytes);

// Decodes upper- or lower-case digits. The failure names the fault and its
// position only, never the text, since the text is a (damaged) secret.
Result<SecretBytes> hex_decode(std::string_view text);

}  // namespace caisse::terminal_keys
