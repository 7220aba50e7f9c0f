#pragma once

namespace caisse::updater {

// The updater's own failure code, as the page reads it.
inline constexpr const char* kUpdateAlreadyRunning = "UPDATE_ALREADY_RUNNING";

}  // namespace caisse::updater
