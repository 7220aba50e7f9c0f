#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "framework/bridge.hpp"

namespace caisse::bridges {

// Lexical clean-up of a path: "." and repeated slashes dropped, ".." folded.
std::string normalize_path(std::string_view path);

// A known folder: Download, Desktop, Document, Picture, Music, Video, Home,
// Temp, AppData, AppLocalData, AppConfig, AppCache.
std::optional<std::string> known_directory(std::string_view name, const std::string& identifier);

// "path": basename, dirname, extname, is_absolute, join, normalize, resolve,
// resolve_directory. Pure text work apart from the known folders.
class PathBridge final : public framework::Bridge {
public:
    explicit PathBridge(std::function<std::string()> identifier) : identifier_(std::move(identifier)) {}
    std::string_view name() const override { return "path"; }
    void handle(framework::BridgeCall call) override;

private:
    std::function<std::string()> identifier_;
};

}  // namespace caisse::bridges
