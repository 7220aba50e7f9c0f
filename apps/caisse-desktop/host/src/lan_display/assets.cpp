/*
 * Decides which embedded files a tablet may load and builds the HTTP answers that carry them.
 * load_display_assets runs first and turns the embedded display-assets.json into an allow-list
 * held by DisplayAssets. For each request, serve_display_asset checks the path's form, then the
 * allow-list, and only then reads the file. HTML pages pass through the page policy on the way
 * out, so their body and their policy header come from the same call.
 */
#include "lan_display/assets.hpp"

#include "framework/json.hpp"

#include <nlohmann/json.hpp>

#include "framework/log.hpp"
#include "framework/serving.hpp"

namespace caisse::lan_display {

namespace {
// The size test must come first, because the subtraction would wrap for a string shorter than the
// suffix.
bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
}  // namespace

// Since nothing is decoded, an escaped form such as "/a%2e%2e/b" is refused for its "%" and never
// reaches the ".." test as dots. The query must already be cut off, as "?" is refused too.
bool is_valid_request_path(std::string_view path) {
    if (path.empty() || path.size() > 256 || path.front() != '/') return false;
    if (path.find("..") != std::string_view::npos || path.find("//") != std::string_view::npos) return false;
    for (unsigned char c : path) {
        if (c < 33 || c > 126) return false;
        if (c == '%' || c == '\\' || c == '?' || c == '#') return false;
    }
    return true;
}

bool is_servable_asset_path(std::string_view path) {
    if (!is_valid_request_path(path)) return false;
    if (ends_with(path, ".map")) return false;
    return path != "/" && path != "/index.html" && path != display_assets_list;
}

// Files under /assets/ may be kept for 31536000 seconds, which is 365 days, without being asked
// for again, so changed content there needs a new file name to reach a tablet.
std::string_view cache_control_for(std::string_view path) {
    if (path == display_page_path) return "no-store";
    if (starts_with(path, "/assets/")) return "public, max-age=31536000, immutable";
    return "no-cache";
}

bool is_valid_header_value(std::string_view v) {
    for (unsigned char c : v)
        if (c != '\t' && (c < 32 || c == 127)) return false;
    return true;
}

std::optional<EmbeddedFile> DisplayAssets::read_embedded_asset(std::string_view path) const {
    auto bytes = source_->lookup(path);
    if (!bytes) return std::nullopt;
    EmbeddedFile f;
    f.content_type = framework::content_type_header_for(path);
    if (ends_with(path, ".html") && page_policy_) {
        // The nonces are fresh for every serving.
        auto page = page_policy_(path, std::move(*bytes));
        f.body = std::move(page.html);
        f.policy = std::move(page.policy);
    } else {
        f.body = std::move(*bytes);
    }
    return f;
}

DisplayAssets load_display_assets(const framework::AssetSource& source, PagePolicy page_policy) {
    std::set<std::string, std::less<>> embedded;
    // Keys may come without a leading slash; "assets/a.js" is stored as "/assets/a.js" so that it
    // compares equal to request paths and list entries.
    for (auto key : source.keys()) {
        if (key.empty() || key.front() != '/') key.insert(key.begin(), '/');
        embedded.insert(std::move(key));
    }
    std::optional<std::string> text;
    if (embedded.count(display_assets_list)) text = source.lookup(display_assets_list);
    Json list;
    bool ok = false;
    // With exceptions turned off, a parse failure gives a discarded value, which is not an array.
    // One entry that is not a string rejects the whole list, while an empty array is accepted and
    // allows nothing.
    if (text) {
        // parse() allows trailing white space and refuses any other trailing text.
        list = Json::parse(*text, nullptr, false);
        ok = list.is_array();
        if (ok)
            for (const auto& e : list)
                if (!e.is_string()) ok = false;
    }
    if (!ok) {
        log_line("lan_display", "display-assets.json missing or unreadable; no asset is served");
        return DisplayAssets(source, std::move(page_policy), std::nullopt);
    }
    std::set<std::string, std::less<>> kept;
    for (const auto& e : list) {
        const auto& p = e.get_ref<const std::string&>();
        if (is_servable_asset_path(p)) kept.insert(p);
    }
    std::size_t refused = list.size() - kept.size();
    if (refused > 0) log_line("lan_display", std::to_string(refused) + " display-assets.json entries refused");
    // An entry must be both listed and embedded; one that is well formed but not embedded is
    // dropped without a log line.
    std::set<std::string, std::less<>> allow;
    for (const auto& p : kept)
        if (embedded.count(p)) allow.insert(p);
    return DisplayAssets(source, std::move(page_policy), std::move(allow));
}

namespace {
boost::beast::string_view bsv(std::string_view s) { return {s.data(), s.size()}; }

Answer empty_answer(http::status s) {
    Answer a{s, 11};
    return a;
}
}  // namespace

Answer serve_display_asset(std::string_view path, std::optional<std::string_view> /*query*/,
                           const DisplayAssets& assets) {
    if (!is_servable_asset_path(path)) return empty_answer(http::status::not_found);
    const auto& allow = assets.allow_list();
    // No list at all answers 503, whereas a path that a loaded list does not hold answers 404.
    if (!allow) return empty_answer(http::status::service_unavailable);
    if (allow->find(path) == allow->end()) return empty_answer(http::status::not_found);
    auto file = assets.read_embedded_asset(path);
    if (!file) return empty_answer(http::status::not_found);
    Answer a{http::status::ok, 11};
    if (is_valid_header_value(file->content_type)) a.set(http::field::content_type, file->content_type);
    if (file->policy && is_valid_header_value(*file->policy)) a.set("content-security-policy", *file->policy);
    a.set(http::field::cache_control, bsv(cache_control_for(path)));
    a.body() = std::move(file->body);
    return a;
}

}  // namespace caisse::lan_display
