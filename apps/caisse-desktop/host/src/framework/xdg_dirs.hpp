#pragma once

#include <filesystem>
#include <string>

namespace caisse::framework {

// The application's folders under the XDG base folders ($XDG_CONFIG_HOME,
// $XDG_DATA_HOME, $XDG_CACHE_HOME, or their defaults under $HOME), each
// ending in the application's identifier.
std::filesystem::path app_config_dir(const std::string& identifier);
std::filesystem::path app_data_dir(const std::string& identifier);
std::filesystem::path app_cache_dir(const std::string& identifier);

}  // namespace caisse::framework
