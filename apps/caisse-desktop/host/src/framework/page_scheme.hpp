#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "framework/assets.hpp"

namespace caisse::framework {

// The origin of every page the host serves itself.
inline constexpr std::string_view kPageScheme = "caisse";
inline constexpr std::string_view kPageOrigin = "caisse://localhost";

// True for an address on the host's own origin.
bool is_local_page(const char* uri);

// Whether a navigation to `uri` may start in a window: the host's own pages,
// and the addresses a frame of the page may load.
bool may_start_navigation(const char* uri);

// Serves the embedded files on the page scheme, HTML with its security
// policy; the scheme counts as secure and may be fetched with CORS.
void register_page_scheme(WebKitWebContext* context, const AssetSource& assets);

}  // namespace caisse::framework
