#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace caisse::framework {

// Read access to the interface files compiled into the host.
class AssetSource {
public:
    virtual ~AssetSource() = default;
    // The decompressed bytes of the file, or nullopt when the key is absent or
    // its stream is damaged. Keys are absolute paths ("/index.html"), exact.
    virtual std::optional<std::string> lookup(std::string_view key) const = 0;
    virtual std::vector<std::string> keys() const = 0;
};

// One file as the build generator writes it: Brotli-compressed bytes.
struct CompressedAsset {
    std::string_view key;
    std::span<const std::uint8_t> brotli;
};

// Digests of the inline scripts of one page, each "'sha256-<base64>'".
struct PageInlineDigests {
    std::string_view page;
    std::span<const std::string_view> digests;
};

// The table over a fixed array of compressed files; decompresses on every lookup.
class EmbeddedAssetTable final : public AssetSource {
public:
    EmbeddedAssetTable(std::span<const CompressedAsset> files, std::span<const std::string_view> script_digests,
                       std::span<const PageInlineDigests> inline_digests);

    std::optional<std::string> lookup(std::string_view key) const override;
    std::vector<std::string> keys() const override;

    // "'sha256-...'" of every script file of the table.
    std::span<const std::string_view> script_digests() const { return script_digests_; }
    // Those of the inline scripts of one page (empty for a page without any).
    std::span<const std::string_view> inline_digests(std::string_view page_key) const;

private:
    std::vector<CompressedAsset> sorted_;
    std::span<const std::string_view> script_digests_;
    std::span<const PageInlineDigests> inline_digests_;
};

// The table generated from the interface build.
const EmbeddedAssetTable& embedded_assets();

// Decodes one complete Brotli stream; nullopt when it is damaged or truncated.
std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> data);

}  // namespace caisse::framework
