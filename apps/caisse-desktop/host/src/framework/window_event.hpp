#pragma once

namespace caisse::framework {

enum class WindowEvent {
    resized,
    moved,
    close_requested,
    destroyed,
    focused,
    unfocused,
    scale_factor_changed,
    drag_drop,
    theme_changed,
    // The window's web view starts loading a new page (a load or a reload):
    // what the previous page held is gone.
    page_replaced,
};

}  // namespace caisse::framework
