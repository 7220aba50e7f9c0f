#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "framework/assets.hpp"
#include "framework/gobject_ptr.hpp"

namespace caisse::framework {

// The interface's own icon from the embedded files, at the usual 32 by 32
// pixels, with an alpha channel; empty when it cannot be read. Needs no
// display, so it may be decoded on any thread.
GObjectPtr<GdkPixbuf> decode_window_icon(const AssetSource& assets);

// Makes it the icon of every window opened from then on; main thread.
void set_default_window_icon(GdkPixbuf* icon);

}  // namespace caisse::framework
