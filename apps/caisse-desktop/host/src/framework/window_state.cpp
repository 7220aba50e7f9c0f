/*
 * Keeps window states in memory by label and mirrors them in a JSON file. The constructor loads
 * the file once, get() and put() work on the map alone, and nothing reaches the disk until save()
 * is called. The label filter applies on loading, reading and storing.
 */
#include "framework/window_state.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include "framework/log.hpp"

namespace caisse::framework {

// Coordinates are left out when no position is known, so that reading back does not mistake 0,0
// for a real one.
Json to_json(const WindowState& s) {
    Json j = {{"width", s.width},     {"height", s.height},       {"maximized", s.maximized},
              {"visible", s.visible}, {"decorated", s.decorated}, {"fullscreen", s.fullscreen}};
    if (s.has_position) {
        j["x"] = s.x;
        j["y"] = s.y;
    }
    return j;
}

// Missing or mistyped fields keep their defaults, but a positive width and height are required:
// {"width": 800} alone is refused because height stays 0.
std::optional<WindowState> window_state_from_json(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    WindowState s;
    auto int_of = [&](const char* k, int& out) {
        auto it = j.find(k);
        if (it != j.end() && it->is_number_integer()) out = it->get<int>();
    };
    auto bool_of = [&](const char* k, bool& out) {
        auto it = j.find(k);
        if (it != j.end() && it->is_boolean()) out = it->get<bool>();
    };
    int_of("width", s.width);
    int_of("height", s.height);
    // A position counts only as a pair; with x but no y the state is still accepted, without a
    // position.
    if (j.contains("x") && j.contains("y") && j["x"].is_number_integer() && j["y"].is_number_integer()) {
        s.x = j["x"].get<int>();
        s.y = j["y"].get<int>();
        s.has_position = true;
    }
    bool_of("maximized", s.maximized);
    bool_of("visible", s.visible);
    bool_of("decorated", s.decorated);
    bool_of("fullscreen", s.fullscreen);
    if (s.width <= 0 || s.height <= 0) return std::nullopt;
    return s;
}

WindowStateStore::WindowStateStore(std::filesystem::path file, std::function<bool(const std::string&)> filter,
                                   unsigned flags)
    : file_(std::move(file)), filter_(std::move(filter)), flags_(flags) {
    std::ifstream in(file_);
    if (!in) return;
    // With exceptions off, bad JSON yields a discarded value, which is not an object and so leaves
    // the store empty.
    Json j = Json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (!j.is_object()) {
        log_line("window_state", "ignoring unreadable " + file_.string());
        return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!filter_(it.key())) continue;
        if (auto s = window_state_from_json(it.value())) states_[it.key()] = *s;
    }
}

std::optional<WindowState> WindowStateStore::get(const std::string& label) const {
    if (!filter_(label)) return std::nullopt;
    auto it = states_.find(label);
    if (it == states_.end()) return std::nullopt;
    return it->second;
}

void WindowStateStore::put(const std::string& label, const WindowState& state) {
    if (!filter_(label)) return;
    states_[label] = state;
}

bool WindowStateStore::save() const {
    Json j = Json::object();
    for (const auto& [label, s] : states_) j[label] = to_json(s);
    std::error_code ec;
    // An error here is not checked: if the directory is missing, opening the temporary file fails
    // and save() returns false.
    std::filesystem::create_directories(file_.parent_path(), ec);
    auto tmp = file_;
    // The temporary file sits beside the target, since a rename cannot cross file systems.
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << j.dump();
        if (!out) return false;
    }
    std::filesystem::rename(tmp, file_, ec);
    if (ec) log_line("window_state", "cannot write " + file_.string() + ": " + ec.message());
    return !ec;
}

}  // namespace caisse::framework
