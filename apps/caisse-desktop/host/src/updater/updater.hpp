#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/result.hpp"
#include "framework/runtime.hpp"
#include "framework/semver.hpp"
#include "updater/http_client.hpp"
#include "updater/install.hpp"
#include "updater/package.hpp"

namespace caisse::updater {

// How long a package download may take: the floor plus its announced length
// at the slowest rate still worth waiting for, at most `longest`; `unknown`
// when no length is announced. A host that stalls or drips then frees the
// update slot.
struct DownloadTimeLimit {
    std::chrono::milliseconds floor{std::chrono::minutes(2)};
    std::uint64_t min_bytes_per_second = 64 * 1024;
    std::chrono::milliseconds longest{std::chrono::hours(4)};
    std::chrono::milliseconds unknown{std::chrono::minutes(30)};
};

std::chrono::milliseconds download_time_limit(const DownloadTimeLimit& limit, std::optional<std::uint64_t> length);

struct UpdaterSettings {
    // Release manifest addresses, tried in order until one answers a manifest.
    std::vector<std::string> endpoints;
    // Base64 of the minisign public key file that packages are verified with.
    std::string pubkey;
    // How a Windows installer runs; only "passive" is supported.
    std::string install_mode = "passive";
    std::string current_version = "1.114.0";
    // The manifest's platform key is target + "-" + arch.
    std::string target = "linux";
    std::string arch = std::string(host_arch());
    std::string bundle_type = "bin";
    // For a whole check, every endpoint together.
    std::chrono::milliseconds check_time_limit{std::chrono::seconds(30)};
    DownloadTimeLimit download_limit;
    // For the check and the download alike.
    LowSpeedLimit low_speed;
};

// A newer release found by a check.
struct PendingUpdate {
    std::string version;
    std::string current_version;
    std::optional<std::string> notes;
    std::optional<std::string> date;
    std::string url;
    std::string signature;
    // Extra headers for the download; an Accept among them replaces the default.
    std::vector<HttpHeader> headers;
};

struct DownloadCallbacks {
    std::function<void(std::optional<std::uint64_t> content_length)> on_start;
    std::function<void(std::size_t chunk_length)> on_chunk;
    std::function<void()> on_finish;
};

// Downloaded bytes whose signature has been verified, and whose trusted
// comment names the manifest's file (and version); only the updater makes
// them, so nothing unverified can reach an install.
class VerifiedPackage {
public:
    std::span<const std::uint8_t> bytes() const { return bytes_; }

private:
    friend class Updater;
    explicit VerifiedPackage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::vector<std::uint8_t> bytes_;
};

// Check, download with verification, install. Network and file work runs on
// the runtime's blocking pool.
class Updater {
public:
    // Fails on settings it cannot work with (no endpoint, a bad version...).
    static Result<Updater> create(framework::Runtime& runtime, UpdaterSettings settings, InstallerLauncher& launcher,
                                  std::filesystem::path executable);

    // Nothing newer gives an empty optional.
    boost::asio::awaitable<Result<std::optional<PendingUpdate>>> check() const;
    boost::asio::awaitable<Result<VerifiedPackage>> download(const PendingUpdate& update,
                                                             DownloadCallbacks callbacks = {}) const;
    // An executable for this machine replaces the running one; a Windows
    // installer goes to the launcher; anything else fails and changes nothing.
    boost::asio::awaitable<Result<void>> install(const VerifiedPackage& package) const;

    const UpdaterSettings& settings() const { return settings_; }

private:
    Updater(framework::Runtime& runtime, UpdaterSettings settings, SemVer current, InstallerLauncher& launcher,
            std::filesystem::path executable);

    framework::Runtime* runtime_;
    UpdaterSettings settings_;
    SemVer current_;
    InstallerLauncher* launcher_;
    std::filesystem::path executable_;
};

// Installing a verified package, blocking; what Updater::install runs.
Result<void> install_package(std::span<const std::uint8_t> bytes, InstallerLauncher& launcher,
                             const std::filesystem::path& executable);

}  // namespace caisse::updater
