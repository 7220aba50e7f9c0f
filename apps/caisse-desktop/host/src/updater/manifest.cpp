/*
 * Turns the text of a release manifest into checked values and picks one platform's package out of
 * it. Parsing checks the version and the presence of a platforms object, but leaves the entries
 * inside unchecked until platform_release looks one up. A malformed entry for another platform
 * therefore does not block an update. The address helpers work on plain strings and share no state
 * with the parser.
 */
#include "updater/manifest.hpp"

#include <string>

#include "framework/json_limits.hpp"

namespace caisse::updater {

namespace {

// Skips past the inserted text, so a value that contains the placeholder itself cannot loop.
// `from` must not be empty, since an empty text is found at every position.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
}

// A missing key and a value of another type both count as absent, so a numeric "notes" does not
// fail the manifest.
std::optional<std::string> optional_text(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

// The passes run one after another over the whole string, so later ones also see values inserted
// earlier. Unknown placeholders stay as written.
std::string replace_placeholders(std::string_view address, const PlaceholderValues& values) {
    std::string s(address);
    replace_all(s, "{{current_version}}", values.current_version);
    replace_all(s, "{{target}}", values.target);
    replace_all(s, "{{arch}}", values.arch);
    replace_all(s, "{{bundle_type}}", values.bundle_type);
    return s;
}

std::string platform_key(std::string_view target, std::string_view arch) {
    std::string key(target);
    key.append("-").append(arch);
    return key;
}

Result<ReleaseManifest> parse_manifest(std::string_view body) {
    if (body.size() > kManifestMaxBytes)
        return err("the release manifest is larger than " + std::to_string(kManifestMaxBytes) + " bytes");
    // Measured before parsing so that deep nesting gets its own message; depth 32 passes and 33 is
    // refused.
    if (json_nesting_depth(body, kManifestMaxDepth) > kManifestMaxDepth)
        return err("the release manifest nests deeper than " + std::to_string(kManifestMaxDepth) + " levels");
    auto parsed_json = parse_json_bounded(body, {kManifestMaxBytes, kManifestMaxDepth});
    if (!parsed_json || !parsed_json->is_object()) return err("the release manifest is not valid JSON");
    const Json& j = *parsed_json;
    auto version = j.find("version");
    if (version == j.end() || !version->is_string()) return err("the release manifest has no version");
    ReleaseManifest m;
    m.version_text = version->get<std::string>();
    auto parsed = parse_semver(m.version_text);
    if (!parsed) return err("the release manifest's version \"" + m.version_text + "\" is not a semantic version");
    m.version = std::move(*parsed);
    m.notes = optional_text(j, "notes");
    m.pub_date = optional_text(j, "pub_date");
    auto platforms = j.find("platforms");
    if (platforms == j.end() || !platforms->is_object()) return err("the release manifest has no platforms");
    // A copy, because the parsed document ends with this function while the manifest lives on.
    m.platforms = *platforms;
    return m;
}

Result<PlatformRelease> platform_release(const ReleaseManifest& manifest, std::string_view key) {
    auto entry = manifest.platforms.find(key);
    if (entry == manifest.platforms.end() || !entry->is_object())
        return err("the release manifest has no entry for the platform " + std::string(key));
    auto url = optional_text(*entry, "url");
    // An empty text is refused like a missing one, so a returned release has both fields filled.
    if (!url || url->empty()) return err("the release manifest's entry for " + std::string(key) + " has no url");
    auto signature = optional_text(*entry, "signature");
    if (!signature || signature->empty())
        return err("the release manifest's entry for " + std::string(key) + " has no signature");
    return PlatformRelease{std::move(*url), std::move(*signature)};
}

}  // namespace caisse::updater
