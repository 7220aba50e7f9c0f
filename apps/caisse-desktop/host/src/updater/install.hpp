#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "framework/result.hpp"
#include "updater/package.hpp"

namespace caisse::updater {

// Starts a Windows installer package (kind Zip, Nsis or Msi) that has passed
// the signature check. On a platform whose installer takes over, a success
// ends the process inside; a return with success means the installer is
// running and the application should restart.
class InstallerLauncher {
public:
    virtual ~InstallerLauncher() = default;
    virtual Result<void> launch(PackageKind kind, std::span<const std::uint8_t> package) = 0;
};

// This system runs no Windows installer.
class LinuxInstallerLauncher final : public InstallerLauncher {
public:
    Result<void> launch(PackageKind kind, std::span<const std::uint8_t> package) override;
};

// Replaces `executable` with `bytes` atomically: written beside it under a
// temporary name, given its mode, flushed, then renamed over it. On failure
// the executable is untouched and no temporary file is left.
Result<void> replace_executable(const std::filesystem::path& executable, std::span<const std::uint8_t> bytes);

// The file of the running program (/proc/self/exe resolved); empty when it
// cannot be read.
std::filesystem::path running_executable();

}  // namespace caisse::updater
