#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/bridge.hpp"
#include "framework/result.hpp"

namespace caisse::bridges {

// A user folder named in $XDG_CONFIG_HOME/user-dirs.dirs ("DOWNLOAD",
// "DOCUMENTS", ...), or nullopt when the file does not name it.
std::optional<std::filesystem::path> xdg_user_dir(std::string_view name);
// The user's Downloads folder: XDG_DOWNLOAD_DIR, else $HOME/Downloads.
std::filesystem::path user_download_dir();

// The path as the system reaches it: the deepest existing ancestor resolved
// with realpath, the rest appended. Refuses relative paths, NUL bytes, ".."
// in the part that does not exist yet (nothing could resolve it) and a
// symbolic link on the way that does not resolve (dangling or a loop).
Result<std::filesystem::path> resolve_real_path(std::string_view path);

// Values of the variables path patterns may use.
struct PathVars {
    std::filesystem::path download;  // "$DOWNLOAD"
};
PathVars current_path_vars();

// "*" matches any run of characters (including none).
bool glob_match(std::string_view pattern, std::string_view text);

// A path pattern against a resolved path. "$DOWNLOAD" stands for the resolved
// Downloads folder, "**" for any number of levels, "*" for any run of
// characters within one level.
bool path_pattern_matches(std::string_view pattern, const std::filesystem::path& resolved, const PathVars& vars);

// A page-given path checked against the `path` values of the scopes: the
// resolved path to use, or "forbidden path: <path>". No allowed value means
// nothing is allowed.
Result<std::filesystem::path> check_path(const std::vector<framework::Scope>& scopes, std::string_view path,
                                         const PathVars& vars);

// A URL taken apart the way the request will use it.
struct ParsedUrl {
    std::string scheme;  // lower case
    bool hierarchical = false;
    std::string authority;  // host[:port], port only when not the scheme's default
    std::string path;       // path and "?query" (hierarchical only)
    std::string opaque;     // everything after "scheme:" (mailto:, tel:)
    std::string href;       // the normalised URL, fragment dropped
};
Result<ParsedUrl> parse_url(std::string_view url);

// One URL pattern: "scheme://authority[path]" or "scheme:rest", with "*". A
// pattern without a path allows every path of that origin.
bool url_pattern_matches(std::string_view pattern, const ParsedUrl& url);

// A page-given URL checked against the `url` values of the scopes: the parsed
// URL, or "forbidden url: <url>".
Result<ParsedUrl> check_url(const std::vector<framework::Scope>& scopes, std::string_view url);

// "file://" + the percent-encoded absolute path.
std::string file_uri(const std::filesystem::path& absolute);

}  // namespace caisse::bridges
