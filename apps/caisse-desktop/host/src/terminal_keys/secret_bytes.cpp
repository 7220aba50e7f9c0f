/*
 * Zeroes secret bytes through sodium_memzero, which the optimiser cannot drop.
 */
#include "terminal_keys/secret_bytes.hpp"

#include <sodium.h>

namespace caisse::terminal_keys {

void SecretBytes::wipe() noexcept {
    if (!bytes_.empty()) sodium_memzero(bytes_.data(), bytes_.size());
}

void SecretBytes::truncate(std::size_t size) noexcept {
    if (size >= bytes_.size()) return;
    // Wipe before shrinking: going from 65 to 64 bytes clears index 64.
    sodium_memzero(bytes_.data() + size, bytes_.size() - size);
    // Shrinking a vector never reallocates.
    bytes_.resize(size);
}

}  // namespace caisse::terminal_keys
