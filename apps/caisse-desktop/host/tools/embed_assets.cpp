// Build-time generator: packs every file of the interface build into one blob
// of Brotli streams and writes the C++ table that indexes it, with the SHA-256
// digests the content security policy needs. Run by the build, never shipped.
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string compress(const std::string& data) {
    size_t out_size = BrotliEncoderMaxCompressedSize(data.size());
    if (out_size == 0) out_size = data.size() + 1024;
    std::string out(out_size, '\0');
    if (!BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const uint8_t*>(data.data()), &out_size,
                               reinterpret_cast<uint8_t*>(out.data()))) {
        throw std::runtime_error("brotli compression failed");
    }
    out.resize(out_size);
    return out;
}

std::string csp_digest(const std::string& bytes) {
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
    return std::string("'sha256-") + b64 + "'";
}

// The text of each inline <script> element (one without a src attribute),
// byte for byte between its tags.
std::vector<std::string> inline_scripts(const std::string& html) {
    std::vector<std::string> out;
    size_t pos = 0;
    while ((pos = html.find("<script", pos)) != std::string::npos) {
        size_t tag_end = html.find('>', pos);
        if (tag_end == std::string::npos) break;
        std::string tag = html.substr(pos, tag_end - pos);
        size_t close = html.find("</script>", tag_end);
        if (close == std::string::npos) break;
        bool has_src = tag.find(" src=") != std::string::npos || tag.find("\tsrc=") != std::string::npos ||
                       tag.find("\nsrc=") != std::string::npos;
        if (!has_src) out.push_back(html.substr(tag_end + 1, close - tag_end - 1));
        pos = close + 9;
    }
    return out;
}

std::string cpp_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

bool ends_with(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: embed_assets <dist-dir> <out.cpp> <out.bin>\n";
        return 2;
    }
    if (sodium_init() < 0) return 1;
    try {
        fs::path dist = argv[1];
        if (!fs::is_directory(dist) || !fs::exists(dist / "index.html")) {
            std::cerr << "embed_assets: " << dist << " holds no interface build (index.html missing)\n";
            return 1;
        }
        std::vector<std::string> keys;
        for (const auto& e : fs::recursive_directory_iterator(dist)) {
            if (!e.is_regular_file()) continue;
            std::string rel = fs::relative(e.path(), dist).generic_string();
            if (rel.rfind(".vite/", 0) == 0) continue;  // the bundler's own metadata
            keys.push_back("/" + rel);
        }
        std::sort(keys.begin(), keys.end());

        std::ofstream bin(argv[3], std::ios::binary | std::ios::trunc);
        std::vector<std::pair<size_t, size_t>> spans;
        std::vector<std::string> script_digests;
        std::map<std::string, std::vector<std::string>> inline_digests;
        size_t offset = 0;
        for (const auto& key : keys) {
            std::string data = read_file(dist / key.substr(1));
            std::string packed = compress(data);
            bin.write(packed.data(), static_cast<std::streamsize>(packed.size()));
            spans.emplace_back(offset, packed.size());
            offset += packed.size();
            if (ends_with(key, ".js") || ends_with(key, ".mjs")) script_digests.push_back(csp_digest(data));
            if (ends_with(key, ".html")) {
                for (const auto& s : inline_scripts(data)) inline_digests[key].push_back(csp_digest(s));
            }
        }
        if (!bin) throw std::runtime_error("cannot write the asset blob");
        bin.close();

        std::string blob_path = fs::absolute(argv[3]).string();
        if (blob_path.find_first_of("\"\\\n") != std::string::npos)
            throw std::runtime_error("the build folder's path cannot hold quotes or backslashes");
        std::ofstream out(argv[2], std::ios::trunc);
        out << "// Generated by embed_assets from the interface build. Do not edit.\n"
               "#include \"framework/assets.hpp\"\n\n"
               "extern \"C\" const unsigned char caisse_asset_blob[];\n"
               "__asm__(\".section .rodata\\n.balign 16\\n.global caisse_asset_blob\\ncaisse_asset_blob:\\n"
               ".incbin \\\""
            << blob_path
            << "\\\"\\n.byte 0\\n.previous\\n\");\n\n"
               "namespace {\n"
               "using caisse::framework::CompressedAsset;\n"
               "using caisse::framework::PageInlineDigests;\n";
        out << "const CompressedAsset files[] = {\n";
        for (size_t i = 0; i < keys.size(); ++i) {
            out << "    {" << cpp_string(keys[i]) << ", {caisse_asset_blob + " << spans[i].first << ", "
                << spans[i].second << "}},\n";
        }
        out << "};\n";
        out << "const std::string_view script_digests[] = {\n";
        for (const auto& d : script_digests) out << "    " << cpp_string(d) << ",\n";
        out << "    \"\"};\n";
        size_t n = 0;
        for (const auto& [page, digests] : inline_digests) {
            out << "const std::string_view inline_" << n++ << "[] = {";
            for (const auto& d : digests) out << cpp_string(d) << ", ";
            out << "\"\"};\n";
        }
        out << "const PageInlineDigests inline_digests[] = {\n";
        n = 0;
        for (const auto& [page, digests] : inline_digests) {
            out << "    {" << cpp_string(page) << ", std::span(inline_" << n++ << ", " << digests.size() << ")},\n";
        }
        out << "    {\"\", {}}};\n";
        out << "}  // namespace\n\n";
        out << "namespace caisse::framework {\n"
               "const EmbeddedAssetTable& embedded_assets() {\n"
               "    static const EmbeddedAssetTable table(files, std::span(script_digests, "
            << script_digests.size() << "), std::span(inline_digests, " << inline_digests.size()
            << "));\n"
               "    return table;\n}\n}  // namespace caisse::framework\n";
        if (!out) throw std::runtime_error("cannot write the asset table");
    } catch (const std::exception& e) {
        std::cerr << "embed_assets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
