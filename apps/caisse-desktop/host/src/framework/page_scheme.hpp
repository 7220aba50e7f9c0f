#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

#include "framework/assets.hpp"
#include "framework/page_origin.hpp"

namespace caisse::framework {

// True for an address on the windows' page origin: the pages the bridge serves.
bool is_local_page(const char* uri);

// Whether a navigation to `uri` may start in a window: the host's own pages,
// and the addresses a frame of the page may load.
bool may_start_navigation(const char* uri);

// Serves the embedded files on the page scheme, HTML with its security
// policy; the scheme counts as secure and may be fetched with CORS.
void register_page_scheme(WebKitWebContext* context, const AssetSource& assets);

}  // namespace caisse::framework
