#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace caisse::terminal_keys {

// A buffer that held key material: wiped when it is destroyed or overwritten.
// Its size is fixed at construction so the bytes are never reallocated (and
// so never left behind in freed memory). Move-only.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size) : bytes_(size) {}
    explicit SecretBytes(std::span<const unsigned char> bytes) : bytes_(bytes.begin(), bytes.end()) {}
    ~SecretBytes() { wipe(); }

    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    SecretBytes(SecretBytes&& other) noexcept = default;
    SecretBytes& operator=(SecretBytes&& other) noexcept {
        if (this != &other) {
            wipe();
            bytes_ = std::move(other.bytes_);
        }
        return *this;
    }

    unsigned char* data() noexcept { return bytes_.data(); }
    const unsigned char* data() const noexcept { return bytes_.data(); }
    std::size_t size() const noexcept { return bytes_.size(); }
    std::span<unsigned char> span() noexcept { return bytes_; }
    std::span<const unsigned char> span() const noexcept { return bytes_; }
    // The bytes as text (for secrets kept as text, such as the hex form).
    std::string_view text() const noexcept { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

    // Shortens the visible part; the wiped tail stays allocated.
    void truncate(std::size_t size) noexcept;

private:
    void wipe() noexcept;
    std::vector<unsigned char> bytes_;
};

}  // namespace caisse::terminal_keys
