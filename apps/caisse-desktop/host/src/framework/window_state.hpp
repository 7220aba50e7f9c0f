#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "framework/json.hpp"

namespace caisse::framework {

// The kept properties of one window.
struct WindowState {
    int width = 0, height = 0;  // logical size while not maximized
    int x = 0, y = 0;           // position while not maximized
    bool has_position = false;
    bool maximized = false;
    bool visible = true;
    bool decorated = true;
    bool fullscreen = false;
};

enum StateFlags : unsigned {
    kStateSize = 1,
    kStatePosition = 2,
    kStateMaximized = 4,
    kStateVisible = 8,
    kStateDecorations = 16,
    kStateFullscreen = 32,
    kStateAll = 63,
};

Json to_json(const WindowState& s);
std::optional<WindowState> window_state_from_json(const Json& j);

// The window-state file: remembered states by label, only for labels the
// filter accepts. A missing or damaged file reads as empty.
class WindowStateStore {
public:
    WindowStateStore(std::filesystem::path file, std::function<bool(const std::string&)> filter,
                     unsigned flags = kStateAll);

    std::optional<WindowState> get(const std::string& label) const;
    void put(const std::string& label, const WindowState& state);
    // Writes the file atomically (temporary file, then rename).
    bool save() const;
    unsigned flags() const { return flags_; }
    bool accepts(const std::string& label) const { return filter_(label); }
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    std::function<bool(const std::string&)> filter_;
    unsigned flags_;
    std::map<std::string, WindowState> states_;
};

}  // namespace caisse::framework
