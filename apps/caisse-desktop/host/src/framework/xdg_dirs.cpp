/*
 * Builds per-application config, data and cache paths from the XDG variables; it only computes
 * them and creates no directory.
 */
#include "framework/xdg_dirs.hpp"

#include <cstdlib>

namespace caisse::framework {

namespace {

// An empty variable counts as unset. With neither XDG_CONFIG_HOME nor HOME set, the config path
// starts at "/tmp/.config".
std::filesystem::path xdg_dir(const char* var, const char* fallback_under_home) {
    if (const char* v = std::getenv(var); v && *v) return v;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / fallback_under_home;
}

}  // namespace

std::filesystem::path app_config_dir(const std::string& identifier) {
    return xdg_dir("XDG_CONFIG_HOME", ".config") / identifier;
}

std::filesystem::path app_data_dir(const std::string& identifier) {
    return xdg_dir("XDG_DATA_HOME", ".local/share") / identifier;
}

std::filesystem::path app_cache_dir(const std::string& identifier) {
    return xdg_dir("XDG_CACHE_HOME", ".cache") / identifier;
}

}  // namespace caisse::framework
