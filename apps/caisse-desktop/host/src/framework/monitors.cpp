#include "framework/monitors.hpp"

namespace caisse::framework {

namespace {

MonitorInfo monitor_info(GdkMonitor* m) {
    MonitorInfo info;
    GdkRectangle geo;
    gdk_monitor_get_geometry(m, &geo);
    const int scale = gdk_monitor_get_scale_factor(m);
    const char* model = gdk_monitor_get_model(m);
    info.name = model ? model : "";
    info.position = {geo.x * scale, geo.y * scale};
    info.size = {geo.width * scale, geo.height * scale};
    info.scale_factor = scale;
    return info;
}

}  // namespace

std::vector<MonitorInfo> all_monitors() {
    std::vector<MonitorInfo> out;
    GdkDisplay* d = gdk_display_get_default();
    if (!d) return out;
    for (int i = 0, n = gdk_display_get_n_monitors(d); i < n; ++i)
        out.push_back(monitor_info(gdk_display_get_monitor(d, i)));
    return out;
}

std::optional<MonitorInfo> monitor_of(GtkWidget* window) {
    GdkDisplay* d = gdk_display_get_default();
    if (!d) return std::nullopt;
    GdkWindow* gdk = gtk_widget_get_window(window);
    if (!gdk) return std::nullopt;
    GdkMonitor* m = gdk_display_get_monitor_at_window(d, gdk);
    if (!m) return std::nullopt;
    return monitor_info(m);
}

std::optional<MonitorInfo> primary_monitor() {
    GdkDisplay* d = gdk_display_get_default();
    if (!d) return std::nullopt;
    GdkMonitor* m = gdk_display_get_primary_monitor(d);
    if (!m && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
    if (!m) return std::nullopt;
    return monitor_info(m);
}

std::optional<Point> cursor_position() {
    GdkDisplay* d = gdk_display_get_default();
    if (!d) return std::nullopt;
    GdkSeat* seat = gdk_display_get_default_seat(d);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return std::nullopt;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return Point{x, y};
}

}  // namespace caisse::framework
