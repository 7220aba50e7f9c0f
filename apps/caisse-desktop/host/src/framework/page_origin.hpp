#pragma once

#include <string_view>

namespace caisse::framework {

// The origin of every page the host serves itself.
inline constexpr std::string_view kPageScheme = "caisse";
inline constexpr std::string_view kPageOrigin = "caisse://localhost";

// Where the windows' pages come from, and the only origin whose pages get the
// bridge: the host's page scheme, or, in a development build only, the
// interface's development server (hot reload instead of embedded files).
// Defined in page_origin.cpp, which each executable compiles for itself.
std::string_view page_origin();

// True for an address on `origin` exactly: the same scheme, host and port.
constexpr bool on_origin(std::string_view uri, std::string_view origin) {
    return !origin.empty() && uri.substr(0, origin.size()) == origin &&
           (uri.size() == origin.size() || uri[origin.size()] == '/');
}

}  // namespace caisse::framework
