/*
 * Lets bridge tests call an operation and inspect its effects without a real window system. A test
 * fills the public vectors of FakeWindows, passes it to call() as the window host, and reads the
 * vectors back afterwards. ScopedEnv changes the process environment for as long as the object
 * lives.
 */
#pragma once

#include "support/answer.hpp"
#include "support/temp_dir.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "framework/bridge.hpp"
#include "framework/window_host.hpp"

namespace caisse::bridges::testing {

namespace fs = std::filesystem;

using caisse::testing::TempDir;

// Sets an environment variable for the scope of a test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    // A copy would restore the variable a second time, possibly over a later change.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    // Empty means the variable did not exist before, which differs from an empty value.
    std::optional<std::string> old_;
};

using Answer = test_support::PageAnswer;

// Calls one operation and waits for its answer (at most 10 s).
Answer call(framework::Bridge& bridge, const std::string& operation, Json args,
            std::vector<framework::Scope> scopes = {}, const std::string& label = "main",
            framework::WindowHost* windows = nullptr);

std::string read_file(const fs::path& p);

// A window system in memory: records what bridges ask of it.
class FakeWindows final : public framework::WindowHost {
public:
    struct Window {
        // Kept as passed at creation; later moves and resizes change position and size below, not
        // these options.
        framework::WebviewWindowOptions options;
        framework::Point position;  // logical
        framework::Size size{800, 600};
        int scale = 1;
        // These start false whatever the options say: a window created with visible set still
        // counts as hidden until show_window is called.
        bool shown = false, focused = false, close_requested = false;
        double zoom = 1;
    };
    struct Emitted {
        std::string label, event;
        Json payload;
    };

    // A vector of pairs keeps creation order, which window_labels passes on and tests compare.
    std::vector<std::pair<std::string, Window>> windows;
    // The first entry serves as the primary and the current monitor.
    std::vector<framework::MonitorInfo> screens;
    std::vector<Emitted> emitted;

    // Returns null when no window has the label.
    Window* find(const std::string& label);
    void add(const std::string& label, int scale = 1);

    std::vector<std::string> window_labels() const override;
    bool has_window(const std::string& label) const override;
    Result<void> create_webview_window(const framework::WebviewWindowOptions& options) override;
    Result<void> close_window(const std::string& label) override;
    Result<void> destroy_window(const std::string& label) override;
    Result<void> show_window(const std::string& label) override;
    Result<void> focus_window(const std::string& label) override;
    Result<void> set_position(const std::string& label, framework::Point logical) override;
    Result<void> set_size(const std::string& label, framework::Size logical) override;
    Result<void> set_zoom(const std::string& label, double zoom) override;
    Result<Json> window_facts(const std::string& label) const override;
    std::vector<framework::MonitorInfo> monitors() const override { return screens; }
    std::optional<framework::MonitorInfo> current_monitor(const std::string&) const override;
    std::optional<framework::MonitorInfo> primary_monitor() const override;
    // Behaves as a system where the cursor position is unavailable.
    std::optional<framework::Point> cursor_position() const override { return std::nullopt; }
    void emit(const std::string& label, const std::string& event, const Json& payload) override;
};

}  // namespace caisse::bridges::testing
