/*
 * Serves files held in memory as Brotli streams. The constructor copies the entry descriptors and
 * sorts them by key, lookup finds an entry by binary search, and brotli_decompress unpacks it
 * afresh for that call. The descriptors and digest lists are views, so the arrays and bytes behind
 * them must outlive the table.
 */
#include "framework/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace caisse::framework {

EmbeddedAssetTable::EmbeddedAssetTable(std::span<const CompressedAsset> files,
                                       std::span<const std::string_view> script_digests,
                                       std::span<const PageInlineDigests> inline_digests)
    : sorted_(files.begin(), files.end()), script_digests_(script_digests), inline_digests_(inline_digests) {
    // lookup's binary search depends on this order. Keys should be unique, since the sort does not
    // fix which of two equal keys comes first.
    std::sort(sorted_.begin(), sorted_.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
}

std::optional<std::string> EmbeddedAssetTable::lookup(std::string_view key) const {
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), key,
                               [](const CompressedAsset& a, std::string_view k) { return a.key < k; });
    // The search stops at the first key not less than the wanted one, which may be another file:
    // "/b" among "/a" and "/c" lands on "/c".
    if (it == sorted_.end() || it->key != key) return std::nullopt;
    return brotli_decompress(it->brotli);
}

std::vector<std::string> EmbeddedAssetTable::keys() const {
    std::vector<std::string> out;
    out.reserve(sorted_.size());
    for (const auto& f : sorted_) out.emplace_back(f.key);
    return out;
}

std::span<const std::string_view> EmbeddedAssetTable::inline_digests(std::string_view page_key) const {
    for (const auto& p : inline_digests_)
        if (p.page == page_key) return p.digests;
    return {};
}

std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> data) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state) return std::nullopt;
    // Destroys the decoder on each return below, including the failures.
    struct Free {
        BrotliDecoderState* s;
        ~Free() { BrotliDecoderDestroyInstance(s); }
    } guard{state};

    std::string out;
    const uint8_t* next_in = data.data();
    size_t avail_in = data.size();
    uint8_t buffer[16384];
    for (;;) {
        uint8_t* next_out = buffer;
        size_t avail_out = sizeof buffer;
        BrotliDecoderResult r =
            BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
        // Appended before the result is examined, because the final round can carry output as
        // well. If avail_out comes back as 384, 16000 bytes were produced.
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - avail_out);
        if (r == BROTLI_DECODER_RESULT_SUCCESS) {
            // Trailing bytes after a complete stream mean the entry is not one stream.
            if (avail_in != 0) return std::nullopt;
            return out;
        }
        // The decoder has advanced next_in and avail_in itself, so the next round resumes there
        // with an emptied buffer.
        if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
        // Error, or input ended before the stream did.
        return std::nullopt;
    }
}

}  // namespace caisse::framework
