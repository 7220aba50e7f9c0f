#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/assets.hpp"

namespace caisse::framework {

struct ServedFile {
    std::string key;  // the table key that was served
    std::string bytes;
    std::string content_type;
};

// Finds the file a window's web view gets for a request path: one trailing
// "/" removed, percent-escapes decoded, then the key, key + ".html",
// key + "/index.html", and finally "/index.html".
std::optional<ServedFile> serve_window_request(const AssetSource& assets, std::string_view path);

std::string percent_decode(std::string_view s);
std::string content_type_for(std::string_view key);
// The same type as a Content-Type header value: text kinds name their
// charset, since the interface build writes UTF-8.
std::string content_type_header_for(std::string_view key);

}  // namespace caisse::framework
