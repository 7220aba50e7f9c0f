/*
 * Maps a request path to an embedded file and its content type. The path is trimmed, decoded once
 * and turned into a list of candidate keys, and the first one the asset source knows is served. As
 * the last candidate is the index page, an unknown path gets that page rather than nothing.
 */
#include "framework/serving.hpp"

namespace caisse::framework {

namespace {
int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
}  // namespace

std::string percent_decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // A broken or cut-off escape is copied as it stands: "%4" and "%zz" come out unchanged.
        // Decoded output is not scanned again, so "%2541" becomes "%41".
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = hex(s[i + 1]), lo = hex(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

std::string content_type_for(std::string_view key) {
    struct Kind {
        std::string_view ext, type;
    };
    static constexpr Kind kinds[] = {
        {".html", "text/html"},   {".js", "text/javascript"},    {".mjs", "text/javascript"},
        {".css", "text/css"},     {".svg", "image/svg+xml"},     {".json", "application/json"},
        {".woff2", "font/woff2"}, {".woff", "font/woff"},        {".ttf", "font/ttf"},
        {".png", "image/png"},    {".jpg", "image/jpeg"},        {".webp", "image/webp"},
        {".ico", "image/x-icon"}, {".csv", "text/csv"},          {".txt", "text/plain"},
        {".md", "text/markdown"}, {".wasm", "application/wasm"},
    };
    // The dot is part of each suffix, so ".js" does not match "app.mjs" or "data.json". Matching
    // is case-sensitive: "A.PNG" falls through to the generic type.
    for (const auto& k : kinds)
        if (ends_with(key, k.ext)) return std::string(k.type);
    return "application/octet-stream";
}

std::string content_type_header_for(std::string_view key) {
    std::string type = content_type_for(key);
    if (type.rfind("text/", 0) == 0) type += "; charset=utf-8";
    return type;
}

std::optional<ServedFile> serve_window_request(const AssetSource& assets, std::string_view raw_path) {
    std::string_view trimmed = raw_path;
    // Trimming comes before decoding, so a final "%2F" is not removed as a trailing slash.
    if (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
    std::string path = percent_decode(trimmed);
    if (path.empty()) {
        path = "index.html";
    } else if (path.front() == '/') {
        path.erase(0, 1);
    }
    const std::string base = "/" + path;
    // For "/reports/" this tries "/reports", "/reports.html", "/reports/index.html", then
    // "/index.html".
    for (const std::string& key : {base, base + ".html", base + "/index.html", std::string("/index.html")}) {
        if (auto bytes = assets.lookup(key)) {
            // The type follows the key that matched, so "/reports" served from "/reports.html" is
            // text/html.
            return ServedFile{key, std::move(*bytes), content_type_for(key)};
        }
    }
    return std::nullopt;
}

}  // namespace caisse::framework
