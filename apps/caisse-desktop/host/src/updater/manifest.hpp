#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "framework/json.hpp"
#include "framework/result.hpp"
#include "framework/semver.hpp"

namespace caisse::updater {

// Values of the address placeholders "{{current_version}}", "{{target}}",
// "{{arch}}" and "{{bundle_type}}".
struct PlaceholderValues {
    std::string current_version;
    std::string target;
    std::string arch;
    std::string bundle_type;
};

std::string replace_placeholders(std::string_view address, const PlaceholderValues& values);

// The manifest key of a platform: "linux-x86_64" and the like.
std::string platform_key(std::string_view target, std::string_view arch);

// The release manifest (latest.json).
struct ReleaseManifest {
    SemVer version;
    std::string version_text;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    Json platforms;  // an object keyed by platform
};

// A manifest is a few hundred bytes; these bounds keep a hostile one from
// exhausting memory or the stack (copies recurse once per nesting level).
inline constexpr std::size_t kManifestMaxBytes = 1u << 20;
inline constexpr std::size_t kManifestMaxDepth = 32;

Result<ReleaseManifest> parse_manifest(std::string_view body);

// The package of one platform in a manifest.
struct PlatformRelease {
    std::string url;
    std::string signature;
};

Result<PlatformRelease> platform_release(const ReleaseManifest& manifest, std::string_view key);

}  // namespace caisse::updater
