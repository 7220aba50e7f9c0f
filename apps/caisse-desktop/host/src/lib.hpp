#pragma once

#include <string>

#include "framework/app.hpp"

namespace caisse {

// Assembles the application and runs its event loop on this thread.
void run();

// The window-state filter: exactly the four bytes "main".
bool is_main_window(const std::string& label);

// The window-event listener: when `main` is destroyed, stops the LAN display
// server and destroys every other window.
void on_main_window_destroyed(framework::Application& app, const std::string& label, framework::WindowEvent event);

// The setup hook: starts the boot watchdog thread.
Result<void> spawn_boot_watchdog_hook(framework::Application& app);

}  // namespace caisse
