/*
 * Answers questions about monitors and the pointer, reading the X server's monitor list through
 * XRandR on X11 and GDK's list otherwise. The monitor queries try the X11 list first and fall back
 * to GDK when it gives nothing. Both sources end up in physical pixels: GDK's rectangles are
 * multiplied by the scale factor, XRandR's are taken as they are. Nothing is cached, so each call
 * reflects the list at that moment, and without a default display the answer is empty.
 */
#include "framework/monitors.hpp"

#ifdef GDK_WINDOWING_X11
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <utility>

namespace caisse::framework {

namespace {

MonitorInfo monitor_info(GdkMonitor* m) {
    MonitorInfo info;
    GdkRectangle geo;
    gdk_monitor_get_geometry(m, &geo);
    const int scale = gdk_monitor_get_scale_factor(m);
    const char* model = gdk_monitor_get_model(m);
    info.name = model ? model : "";
    // GDK geometry is in logical pixels: at scale 2, x 1920 and width 1280 become 3840 and 2560.
    info.position = {geo.x * scale, geo.y * scale};
    info.size = {geo.width * scale, geo.height * scale};
    info.scale_factor = scale;
    return info;
}

#ifdef GDK_WINDOWING_X11
// GDK keeps the monitor list it read at start on some X servers, missing
// monitors plugged, unplugged or changed later; the X server's own list is
// always current. X coordinates are physical pixels already.
std::optional<std::vector<std::pair<MonitorInfo, bool>>> x11_monitors(GdkDisplay* d) {
    if (!GDK_IS_X11_DISPLAY(d)) return std::nullopt;
    Display* dpy = gdk_x11_display_get_xdisplay(d);
    int n = 0;
    // True asks for active monitors only. The array belongs to this function and is freed once its
    // entries are copied.
    XRRMonitorInfo* list = XRRGetMonitors(dpy, DefaultRootWindow(dpy), True, &n);
    if (!list) return std::nullopt;
    GdkWindow* root = gdk_get_default_root_window();
    // The root window's scale serves for all monitors in the list, or 1 when there is no root
    // window.
    const int scale = root ? gdk_window_get_scale_factor(root) : 1;
    std::vector<std::pair<MonitorInfo, bool>> out;
    for (int i = 0; i < n; ++i) {
        MonitorInfo info;
        // A monitor may have no name atom, which leaves the name empty. XGetAtomName allocates the
        // text, so it is released after the copy.
        if (char* name = list[i].name != None ? XGetAtomName(dpy, list[i].name) : nullptr) {
            info.name = name;
            XFree(name);
        }
        info.position = {list[i].x, list[i].y};
        info.size = {list[i].width, list[i].height};
        info.scale_factor = scale;
        out.emplace_back(info, list[i].primary != 0);
    }
    XRRFreeMonitors(list);
    // An empty list counts as no answer: callers fall back to GDK, and primary_monitor may call
    // front() unchecked.
    if (out.empty()) return std::nullopt;
    return out;
}
#else
std::optional<std::vector<std::pair<MonitorInfo, bool>>> x11_monitors(GdkDisplay*) { return std::nullopt; }
#endif

}  // namespace

std::vector<MonitorInfo> all_monitors() {
    std::vector<MonitorInfo> out;
    GdkDisplay* d = gdk_display_get_default();
    if (!d) return out;
    if (auto x = x11_monitors(d)) {
        for (auto& [m, primary] : *x) out.push_back(m);
        return out;
    }
    for (int i = 0, n = gdk_display_get_n_monitors(d); i < n; ++i)
        out.push_back(monitor_info(gdk_display_get_monitor(d, i)));
    return out;
}

std::optional<MonitorInfo> monitor_of(GtkWidget* window) {
    GdkDisplay* d = gdk_display_get_default();
    if (!d) return std::nullopt;
    GdkWindow* gdk = gtk_widget_get_window(window);
    if (!gdk) return std::nullopt;
    if (auto x = x11_monitors(d)) {
        // The monitor under the window's centre, else the one it overlaps most.
        GdkRectangle f;
        gdk_window_get_frame_extents(gdk, &f);
        const int s = gdk_window_get_scale_factor(gdk);
        // Frame extents are logical, so they are scaled before being compared with the physical
        // monitor rectangles. With x 100, width 800 and scale 2, the centre is (100 + 400) * 2 =
        // 1000.
        const long cx = (f.x + f.width / 2L) * s, cy = (f.y + f.height / 2L) * s;
        const MonitorInfo* best = nullptr;
        // Starting below zero lets the first monitor win even with no overlap, so a window lying
        // outside them all still gets one.
        long best_area = -1;
        for (const auto& [m, primary] : *x) {
            // The ranges exclude their far edge: with two 1920-wide monitors side by side, a
            // centre at 1920 belongs to the second only.
            if (cx >= m.position.x && cx < m.position.x + m.size.width && cy >= m.position.y &&
                cy < m.position.y + m.size.height)
                return m;
            // Overlap is the nearer end minus the farther start: a window from 1900 to 2700 on a
            // monitor from 1920 to 3840 shares 2700 - 1920 = 780. Apart, the result is negative.
            const long w = std::min<long>(f.x * s + f.width * s, m.position.x + m.size.width) -
                           std::max<long>(f.x * s, m.position.x);
            const long h = std::min<long>(f.y * s + f.height * s, m.position.y + m.size.height) -
                           std::max<long>(f.y * s, m.position.y);
            // Both spans are checked because two negative ones would multiply into a positive
            // area.
            const long area = w > 0 && h > 0 ? w * h : 0;
            if (area > best_area) best_area = area, best = &m;
        }
        if (best) return *best;
    }
    GdkMonitor* m = gdk_display_get_monitor_at_window(d, gdk);
    if (!m) return std::nullopt;
    return monitor_info(m);
}

std::optional<MonitorInfo> primary_monitor() {
    GdkDisplay* d = gdk_display_get_default();
    if (!d) return std::nullopt;
    if (auto x = x11_monitors(d)) {
        for (const auto& [m, primary] : *x)
            if (primary) return m;
        return x->front().first;
    }
    GdkMonitor* m = gdk_display_get_primary_monitor(d);
    // GDK may name no primary monitor; the first one stands in.
    if (!m && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
    if (!m) return std::nullopt;
    return monitor_info(m);
}

std::optional<Point> cursor_position() {
    GdkDisplay* d = gdk_display_get_default();
    if (!d) return std::nullopt;
    GdkSeat* seat = gdk_display_get_default_seat(d);
    // A display can lack a seat, and a seat can lack a pointer; both end in nullopt.
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return std::nullopt;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return Point{x, y};
}

}  // namespace caisse::framework
