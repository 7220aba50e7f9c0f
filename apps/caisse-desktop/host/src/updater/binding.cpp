/*
 * Ties a signed package to the release the manifest announced, using text alone.
 * check_package_binding drives the rest: url_file_name gives the expected name,
 * trusted_comment_field the signed one, and release_file_version a version hidden in that name.
 * The comment passed in must already have had its signature verified, since nothing here does
 * that.
 */
#include "updater/binding.hpp"

#include "framework/semver.hpp"
#include "framework/url_escapes.hpp"

namespace caisse::updater {

namespace {

constexpr std::string_view kReleasePrefix = "caisse-pelzo-";

// If either side is not a semantic version, only identical text counts as equal.
bool same_version(std::string_view a, std::string_view b) {
    auto x = parse_semver(a), y = parse_semver(b);
    if (x && y) return compare(*x, *y) == 0;
    return a == b;
}

}  // namespace

// The first field with the name wins: "file:a\tfile:b" gives "a". A field with nothing after the
// colon gives an empty string, which differs from a missing one.
std::optional<std::string> trusted_comment_field(std::string_view comment, std::string_view name) {
    while (true) {
        std::size_t tab = comment.find('\t');
        std::string_view field = comment.substr(0, tab);
        if (field.size() > name.size() && field.substr(0, name.size()) == name && field[name.size()] == ':')
            return std::string(field.substr(name.size() + 1));
        if (tab == std::string_view::npos) return std::nullopt;
        comment.remove_prefix(tab + 1);
    }
}

std::string url_file_name(std::string_view url) {
    std::size_t end = url.find_first_of("?#");
    if (end != std::string_view::npos) url = url.substr(0, end);
    std::size_t scheme = url.find("://");
    if (scheme != std::string_view::npos) {
        url.remove_prefix(scheme + 3);
        std::size_t path = url.find('/');
        url = path == std::string_view::npos ? std::string_view{} : url.substr(path);
    }
    std::size_t slash = url.rfind('/');
    // Decoded after the split, so an escaped slash (%2F) stays inside the name and does not
    // shorten it.
    return percent_decode(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

std::optional<std::string> release_file_version(std::string_view file_name) {
    if (file_name.substr(0, kReleasePrefix.size()) != kReleasePrefix) return std::nullopt;
    std::string_view rest = file_name.substr(kReleasePrefix.size());
    // The whole rest is tried first because a version has dots of its own.
    if (parse_semver(rest)) return std::string(rest);
    std::size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos || dot + 1 >= rest.size()) return std::nullopt;
    char first = rest[dot + 1];
    bool extension = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
    if (!extension || !parse_semver(rest.substr(0, dot))) return std::nullopt;
    return std::string(rest.substr(0, dot));
}

Result<void> check_package_binding(std::string_view trusted_comment, std::string_view url, std::string_view version) {
    const std::string expected = url_file_name(url);
    auto file = trusted_comment_field(trusted_comment, "file");
    if (!file)
        return err("the update's signature does not name its file (expected \"" + expected +
                   "\"); nothing was installed");
    if (*file != expected)
        return err("the update's signature is for the file \"" + *file + "\", not \"" + expected +
                   "\" named by the release manifest; nothing was installed");
    // Both sources are checked on their own, so one wrong version is enough to refuse. A source
    // without a version is skipped.
    for (auto signed_version : {trusted_comment_field(trusted_comment, "version"), release_file_version(*file)}) {
        if (signed_version && !same_version(*signed_version, version))
            return err("the update's signature is for version " + *signed_version + ", not " + std::string(version) +
                       " announced by the release manifest; nothing was installed");
    }
    return {};
}

}  // namespace caisse::updater
