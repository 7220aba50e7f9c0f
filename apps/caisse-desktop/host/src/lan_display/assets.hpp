#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "framework/assets.hpp"
#include "framework/csp.hpp"

namespace caisse::lan_display {

namespace http = boost::beast::http;
using Answer = http::response<http::string_body>;

// Fills a page's nonce placeholders and gives its Content-Security-Policy.
using PagePolicy = std::function<framework::ServedPage(std::string_view key, std::string html)>;

inline constexpr std::string_view display_page_path = "/customer-display.html";
inline constexpr std::string_view display_assets_list = "/display-assets.json";

// The literal form every request path must have; nothing is percent-decoded.
bool is_valid_request_path(std::string_view path);
// The stricter rule for a file the display may be served.
bool is_servable_asset_path(std::string_view path);
std::string_view cache_control_for(std::string_view path);
// Bytes a header value may carry: tab, visible ASCII, and obs-text.
bool is_valid_header_value(std::string_view v);

struct EmbeddedFile {
    std::string body;
    std::string content_type;
    std::optional<std::string> policy;  // pages only
};

// The embedded files and the allow-list of those a tablet may load. No
// allow-list means that no file is served at all.
class DisplayAssets {
public:
    DisplayAssets(const framework::AssetSource& source, PagePolicy page_policy,
                  std::optional<std::set<std::string, std::less<>>> allow_list)
        : source_(&source), page_policy_(std::move(page_policy)), allow_(std::move(allow_list)) {}

    std::optional<EmbeddedFile> read_embedded_asset(std::string_view path) const;
    const std::optional<std::set<std::string, std::less<>>>& allow_list() const { return allow_; }

private:
    const framework::AssetSource* source_;
    PagePolicy page_policy_;
    std::optional<std::set<std::string, std::less<>>> allow_;
};

// Reads display-assets.json; prints at most the two lines the operator may see.
DisplayAssets load_display_assets(const framework::AssetSource& source, PagePolicy page_policy);

// The file route: 200 with the file, or an empty 404 / 503.
Answer serve_display_asset(std::string_view path, std::optional<std::string_view> query, const DisplayAssets& assets);

}  // namespace caisse::lan_display
