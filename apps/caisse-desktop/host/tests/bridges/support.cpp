/*
 * Implements the helpers that bridge tests share. call() turns a bridge's asynchronous reply into
 * a return value by waiting on a future. FakeWindows keeps labelled windows in a vector:
 * operations look a window up by label, then change its recorded state or return an error if there
 * is none.
 */
#include "support.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>

namespace caisse::bridges::testing {

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // Copied before setenv, which may invalidate the pointer from getenv. If the variable was not
    // set, old_ stays empty.
    if (const char* v = std::getenv(name)) old_ = v;
    ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    // An unset variable is removed again, not left as an empty string, because getenv tells the
    // two apart.
    if (old_) {
        ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

Answer call(framework::Bridge& bridge, const std::string& operation, Json args, std::vector<framework::Scope> scopes,
            const std::string& label, framework::WindowHost* windows) {
    test_support::AnswerCapture answer;
    bridge.handle({operation, std::move(args), label, std::move(scopes), answer.respond, windows});
    // The wait is bounded so that a bridge that never responds fails the test instead of hanging
    // the run.
    if (answer.future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // ADD_FAILURE is not fatal and can be used in a function that returns a value, which the
        // ASSERT macros cannot. The caller then goes on with an answer that is not ok.
        ADD_FAILURE() << operation << " gave no answer";
        return {false, Json("no answer")};
    }
    return answer.future.get();
}

// A file that cannot be opened gives an empty string, the same as an empty file. Binary mode keeps
// the bytes unchanged.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The pointer leads into the windows vector, so adding or destroying a window can invalidate it.
FakeWindows::Window* FakeWindows::find(const std::string& label) {
    for (auto& [l, w] : windows)
        if (l == label) return &w;
    return nullptr;
}

// Puts a window in place directly, without the duplicate check of create_webview_window; with two
// equal labels, find returns the first.
void FakeWindows::add(const std::string& label, int scale) {
    Window w;
    w.options.label = label;
    w.scale = scale;
    windows.emplace_back(label, w);
}

std::vector<std::string> FakeWindows::window_labels() const {
    std::vector<std::string> out;
    for (const auto& [l, w] : windows) out.push_back(l);
    return out;
}

bool FakeWindows::has_window(const std::string& label) const {
    return const_cast<FakeWindows*>(this)->find(label) != nullptr;
}

Result<void> FakeWindows::create_webview_window(const framework::WebviewWindowOptions& options) {
    if (find(options.label)) return err("a window labelled " + options.label + " already exists");
    Window w;
    w.options = options;
    // Omitted options leave the Window defaults, such as a size of 800 by 600. The scale stays 1
    // for windows made this way.
    if (options.position) w.position = *options.position;
    if (options.size) w.size = *options.size;
    windows.emplace_back(options.label, w);
    return {};
}

namespace {
// Runs f on the window with this label, or returns the error without calling f. The one-line
// setters share it so that they report a missing window with the same text.
template <class F>
Result<void> with(FakeWindows& host, const std::string& label, F f) {
    auto* w = host.find(label);
    if (!w) return err("window not found: " + label);
    f(*w);
    return {};
}
}  // namespace

// Records the request and keeps the window in the list; destroy_window is what removes it.
Result<void> FakeWindows::close_window(const std::string& label) {
    return with(*this, label, [](Window& w) { w.close_requested = true; });
}

Result<void> FakeWindows::destroy_window(const std::string& label) {
    if (!find(label)) return err("window not found: " + label);
    std::erase_if(windows, [&](const auto& p) { return p.first == label; });
    return {};
}

Result<void> FakeWindows::show_window(const std::string& label) {
    return with(*this, label, [](Window& w) { w.shown = true; });
}

Result<void> FakeWindows::focus_window(const std::string& label) {
    return with(*this, label, [](Window& w) { w.focused = true; });
}

Result<void> FakeWindows::set_position(const std::string& label, framework::Point p) {
    return with(*this, label, [p](Window& w) { w.position = p; });
}

Result<void> FakeWindows::set_size(const std::string& label, framework::Size s) {
    return with(*this, label, [s](Window& w) { w.size = s; });
}

Result<void> FakeWindows::set_zoom(const std::string& label, double zoom) {
    return with(*this, label, [zoom](Window& w) { w.zoom = zoom; });
}

// Multiplies the stored logical values by the scale to report physical pixels: a width of 1280 at
// scale 2 is given as 2560.
Result<Json> FakeWindows::window_facts(const std::string& label) const {
    auto* w = const_cast<FakeWindows*>(this)->find(label);
    if (!w) return err("window not found: " + label);
    return Json{{"label", label},
                {"title", w->options.title},
                {"innerPosition", {{"x", w->position.x * w->scale}, {"y", w->position.y * w->scale}}},
                {"innerSize", {{"width", w->size.width * w->scale}, {"height", w->size.height * w->scale}}},
                {"scaleFactor", w->scale},
                {"decorated", w->options.decorations},
                {"visible", w->shown}};
}

// The label is ignored: the first screen stands for both the current and the primary monitor, and
// an empty list gives nullopt.
std::optional<framework::MonitorInfo> FakeWindows::current_monitor(const std::string&) const {
    if (screens.empty()) return std::nullopt;
    return screens.front();
}

std::optional<framework::MonitorInfo> FakeWindows::primary_monitor() const { return current_monitor(""); }

// Nothing is delivered; the event is stored in order of arrival, with its label as given.
void FakeWindows::emit(const std::string& label, const std::string& event, const Json& payload) {
    emitted.push_back({label, event, payload});
}

}  // namespace caisse::bridges::testing
