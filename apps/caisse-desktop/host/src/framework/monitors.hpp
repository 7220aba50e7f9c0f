#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "framework/window_host.hpp"

namespace caisse::framework {

// The display's monitors as GDK reports them, in physical pixels; none
// without a display.
std::vector<MonitorInfo> all_monitors();
// The monitor that shows most of the widget's window; none before it is realized.
std::optional<MonitorInfo> monitor_of(GtkWidget* window);
// The primary monitor, or the first one when the display names none.
std::optional<MonitorInfo> primary_monitor();
std::optional<Point> cursor_position();

}  // namespace caisse::framework
