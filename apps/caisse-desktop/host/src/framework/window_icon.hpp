#pragma once

#include "framework/assets.hpp"

namespace caisse::framework {

// The application icon of every window: the interface's own icon from the
// embedded files, at the usual 32 by 32 pixels, with an alpha channel.
void set_default_window_icon(const AssetSource& assets);

}  // namespace caisse::framework
