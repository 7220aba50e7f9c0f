#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/result.hpp"
#include "framework/semver.hpp"

namespace caisse {

struct WindowConfig {
    std::string label;
    std::string page;  // key of the embedded file, without the leading "/"
    std::string title;
    int width = 800;
    int height = 600;
    bool create_at_start = true;
    bool maximized = false;
    bool resizable = true;
    bool decorations = true;
    bool visible = true;
    bool focus = true;
    bool fullscreen = false;
    bool zoom_hotkeys = false;
};

struct UpdaterConfig {
    std::vector<std::string> endpoints;
    std::string pubkey;  // base64 of the minisign public key file
    std::string windows_install_mode;
};

struct HostConfig {
    std::string product_name;
    std::string version_text;
    SemVer version;
    std::string identifier;
    std::string package_name;
    std::string authors;
    std::string description;
    std::vector<WindowConfig> windows;
    std::string content_security_policy;
    UpdaterConfig updater;
    std::string build_id;
    std::string release_channel;
};

inline constexpr std::string_view kHostVersion = "1.114.0";

// The one fixed configuration, from compiled-in values and build settings.
// Fails only when the version does not parse.
Result<HostConfig> build_host_config(std::string_view version_text = kHostVersion);

// The policy string: ten directives in their fixed order, "; " between them.
std::string content_security_policy_string(std::string_view support_chat_host, std::string_view document_host);

}  // namespace caisse
