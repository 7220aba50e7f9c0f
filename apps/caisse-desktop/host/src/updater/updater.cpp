#include "updater/updater.hpp"

#include <algorithm>

#include "updater/binding.hpp"
#include "updater/manifest.hpp"
#include "updater/minisign.hpp"

namespace caisse::updater {

// Runtime::run_blocking functors capture only references and pointers: with
// g++ 12 a functor that owns memory is destroyed twice there. Everything
// referenced lives in this coroutine's frame (or its caller's) while it waits.

namespace {

// Both ends are included, so a 302 or 304 that reaches this point counts as a failure.
bool is_success(long status) { return status >= 200 && status <= 299; }

std::string status_text(long status) { return std::to_string(status) + " " + std::string(canonical_reason(status)); }

HttpHeader user_agent(const UpdaterSettings& s) { return {"User-Agent", "caisse-pelzo/" + s.current_version}; }

}  // namespace

// With the default limits, 128 MiB at 64 KiB/s takes 2048 s; the two-minute floor brings that to
// 2168 s, about 36 minutes. From just over 900 MiB the transfer time alone passes four hours and
// the result is `longest`.
std::chrono::milliseconds download_time_limit(const DownloadTimeLimit& limit, std::optional<std::uint64_t> length) {
    if (!length) return limit.unknown;
    // A configured rate of 0 becomes 1, since the rate is a divisor below.
    const std::uint64_t rate = std::max<std::uint64_t>(limit.min_bytes_per_second, 1);
    // A negative limit is raised to 0 first; cast to unsigned as it stands, it would become a huge
    // one.
    const auto longest = static_cast<std::uint64_t>(std::max<std::int64_t>(limit.longest.count(), 0));
    // Whole seconds first, so a huge announced length cannot overflow.
    if (*length / rate > longest / 1000) return limit.longest;
    // The remainder is scaled separately to keep the fraction of a second: 100000 bytes at 65536
    // per second give 1000 + 525 = 1525 ms. The check above keeps the first product within
    // `longest`.
    const std::uint64_t ms = *length / rate * 1000 + *length % rate * 1000 / rate;
    return std::min(limit.longest, limit.floor + std::chrono::milliseconds(ms));
}

// Private, so that an Updater comes only from create, with a version already parsed and a
// non-empty endpoint list. Runtime and launcher are held as plain pointers and must outlive the
// object.
Updater::Updater(framework::Runtime& runtime, UpdaterSettings settings, SemVer current, InstallerLauncher& launcher,
                 std::filesystem::path executable)
    : runtime_(&runtime),
      settings_(std::move(settings)),
      current_(std::move(current)),
      launcher_(&launcher),
      executable_(std::move(executable)) {}

Result<Updater> Updater::create(framework::Runtime& runtime, UpdaterSettings settings, InstallerLauncher& launcher,
                                std::filesystem::path executable) {
    if (settings.endpoints.empty()) return err("the updater has no release manifest address configured");
    // Parsed once here, so that check can compare versions without a failure case of its own.
    auto current = parse_semver(settings.current_version);
    if (!current) return err("the running version \"" + settings.current_version + "\" is not a semantic version");
    if (settings.install_mode != "passive")
        return err("the updater's install mode \"" + settings.install_mode + "\" is not supported");
    return Updater(runtime, std::move(settings), std::move(*current), launcher, std::move(executable));
}

boost::asio::awaitable<Result<std::optional<PendingUpdate>>> Updater::check() const {
    const PlaceholderValues values{settings_.current_version, settings_.target, settings_.arch, settings_.bundle_type};
    std::string last_error;
    const auto deadline = std::chrono::steady_clock::now() + settings_.check_time_limit;
    for (const auto& endpoint : settings_.endpoints) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            if (last_error.empty()) last_error = "the release manifest could not be fetched in time";
            break;
        }
        HttpRequest request;
        request.url = replace_placeholders(endpoint, values);
        request.headers = {{"Accept", "application/json"}, user_agent(settings_)};
        request.max_body_bytes = kManifestMaxBytes;
        request.time_limit = left;
        request.low_speed = settings_.low_speed;
        auto response = co_await runtime_->run_blocking([&request] { return http_get(request); });
        if (!response) {
            last_error = "the release manifest could not be fetched: " + response.error();
            continue;
        }
        if (!is_success(response->head.status)) {
            last_error = "the release manifest request failed with status: " + status_text(response->head.status);
            continue;
        }
        const auto& body = response->body;
        auto manifest = parse_manifest(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
        if (!manifest) {
            last_error = manifest.error();
            continue;
        }
        // Same or older: nothing to do, whatever the manifest says about platforms.
        if (compare(manifest->version, current_) <= 0) co_return std::optional<PendingUpdate>{};
        auto release = platform_release(*manifest, platform_key(settings_.target, settings_.arch));
        if (!release) co_return err(release.error());
        co_return std::optional<PendingUpdate>{PendingUpdate{manifest->version_text,
                                                             settings_.current_version,
                                                             manifest->notes,
                                                             manifest->pub_date,
                                                             std::move(release->url),
                                                             std::move(release->signature),
                                                             {}}};
    }
    co_return err(std::move(last_error));
}

boost::asio::awaitable<Result<VerifiedPackage>> Updater::download(const PendingUpdate& update,
                                                                  DownloadCallbacks callbacks) const {
    HttpRequest request;
    request.url = update.url;
    request.headers = update.headers;
    if (!find_header(request.headers, "Accept")) request.headers.push_back({"Accept", "application/octet-stream"});
    if (!find_header(request.headers, "User-Agent")) request.headers.push_back(user_agent(settings_));
    const DownloadTimeLimit limit = settings_.download_limit;
    request.time_limit = std::max(limit.longest, limit.unknown);
    request.low_speed = settings_.low_speed;
    request.time_limit_for_length = [limit](std::optional<std::uint64_t> length) {
        return download_time_limit(limit, length);
    };

    auto response = co_await runtime_->run_blocking([&request, &callbacks] {
        HttpHandlers handlers;
        handlers.on_head = [&callbacks](const HttpResponseHead& head) {
            if (!is_success(head.status)) return false;  // the error body is of no use
            if (callbacks.on_start) {
                const std::string* length = find_header(head.headers, "Content-Length");
                callbacks.on_start(length ? parse_content_length(*length) : std::nullopt);
            }
            return true;
        };
        handlers.on_chunk = [&callbacks](std::span<const std::uint8_t> chunk) {
            if (callbacks.on_chunk) callbacks.on_chunk(chunk.size());
        };
        return http_get(request, handlers);
    });
    if (!response) co_return err("the update could not be downloaded: " + response.error());
    if (!is_success(response->head.status))
        co_return err("Download request failed with status: " + status_text(response->head.status));
    if (callbacks.on_finish) callbacks.on_finish();

    auto bytes = std::move(response->body);
    auto verified = co_await runtime_->run_blocking([this, &bytes, &update]() -> Result<void> {
        auto comment = verified_trusted_comment(bytes, update.signature, settings_.pubkey);
        if (!comment) return err(comment.error());
        return check_package_binding(*comment, update.url, update.version);
    });
    if (!verified) co_return err(verified.error());
    co_return VerifiedPackage(std::move(bytes));
}

boost::asio::awaitable<Result<void>> Updater::install(const VerifiedPackage& package) const {
    co_return co_await runtime_->run_blocking(
        [this, &package] { return install_package(package.bytes(), *launcher_, executable_); });
}

// The kind is judged from the bytes themselves, not from the address or a file name. The two
// unsupported outcomes return before either the executable or the launcher is used.
Result<void> install_package(std::span<const std::uint8_t> bytes, InstallerLauncher& launcher,
                             const std::filesystem::path& executable) {
    switch (package_kind(bytes)) {
        case PackageKind::Executable:
            return replace_executable(executable, bytes);
        case PackageKind::Zip:
        case PackageKind::Nsis:
        case PackageKind::Msi:
            return launcher.launch(package_kind(bytes), bytes);
        case PackageKind::ForeignExecutable:
            return err("the update package is a program for another kind of computer; nothing was installed");
        case PackageKind::Unknown:
            break;
    }
    return err("the update package is not an installer for this system; nothing was installed");
}

}  // namespace caisse::updater
