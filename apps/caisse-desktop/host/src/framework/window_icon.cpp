/*
 * Renders the embedded SVG favicon to a pixbuf and makes it GTK's default window icon; a failed
 * decode arrives as null and is only logged.
 */
#include "framework/window_icon.hpp"

#include <gtk/gtk.h>

#include "framework/log.hpp"

namespace caisse::framework {

GObjectPtr<GdkPixbuf> decode_window_icon(const AssetSource& assets) {
    auto svg = assets.lookup("/favicon.svg");
    if (!svg) return {};
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_mime_type("image/svg+xml", nullptr);
    if (!loader) return {};
    // Must come before the first write, because the size is applied while the data loads.
    gdk_pixbuf_loader_set_size(loader, 32, 32);
    const bool ok =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(svg->data()), svg->size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    // The loader owns pixbuf; this new copy survives the unref below.
    GObjectPtr<GdkPixbuf> rgba(pixbuf ? gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0) : nullptr);
    if (!pixbuf) gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
    return rgba;
}

void set_default_window_icon(GdkPixbuf* icon) {
    if (icon) {
        gtk_window_set_default_icon(icon);
    } else {
        log_line("framework", "the window icon could not be loaded");
    }
}

}  // namespace caisse::framework
