#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/app_config.hpp"
#include "framework/result.hpp"
#include "framework/semver.hpp"

namespace caisse {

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
    std::vector<framework::WebviewWindowOptions> windows;  // opened at start
    std::string content_security_policy;
    UpdaterConfig updater;
};

inline constexpr std::string_view kHostVersion = "1.114.0";

// The one fixed configuration, from compiled-in values and build settings.
// Fails only when the version does not parse.
Result<HostConfig> build_host_config(std::string_view version_text = kHostVersion);

// The part of it the framework runs on.
framework::AppConfig framework_config(const HostConfig& config);

// The policy string: ten directives in their fixed order, "; " between them.
std::string content_security_policy_string(std::string_view support_chat_host, std::string_view document_host);

}  // namespace caisse
