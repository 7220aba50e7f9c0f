#include "framework/serving.hpp"

#include "framework/url_escapes.hpp"

namespace caisse::framework {

namespace {
bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
}  // namespace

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
    if (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
    std::string path = percent_decode(trimmed);
    if (path.empty()) {
        path = "index.html";
    } else if (path.front() == '/') {
        path.erase(0, 1);
    }
    const std::string base = "/" + path;
    for (const std::string& key : {base, base + ".html", base + "/index.html", std::string("/index.html")}) {
        if (auto bytes = assets.lookup(key)) {
            return ServedFile{key, std::move(*bytes), content_type_for(key)};
        }
    }
    return std::nullopt;
}

}  // namespace caisse::framework
