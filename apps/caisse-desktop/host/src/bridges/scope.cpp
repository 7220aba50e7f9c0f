/*
 * Decides whether a path or URL given by a page is inside the scopes of its call. Both kinds go
 * the same way: the input is first brought to one canonical form, then compared with the scope
 * patterns, where a matching deny entry beats every allow entry. check_path and check_url return
 * that canonical form, and callers must use it in place of the text they were given, since it is
 * what was judged. Patterns for paths are matched segment by segment, those for URLs as authority
 * and path separately.
 */
#include "bridges/scope.hpp"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "framework/curl_lib.hpp"

namespace caisse::bridges {

namespace fs = std::filesystem;

namespace {

using framework::libcurl;

std::string env_or_empty(const char* name) {
    // getenv returns null for an unset variable, which std::string cannot take; unset and empty
    // are therefore treated alike.
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

fs::path home_dir() {
    std::string home = env_or_empty("HOME");
    return home.empty() ? fs::path("/") : fs::path(home);
}

// Empty segments are dropped, so "/a//b/" gives "a" and "b", and "/" gives nothing.
std::vector<std::string> split_path(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        if (j > i) parts.emplace_back(path.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Matches pattern segments against path segments; "**" spans any number.
bool match_segments(const std::vector<std::string>& pat, std::size_t p, const std::vector<bool>& literal,
                    const std::vector<std::string>& path, std::size_t s) {
    // Both sides must run out together; a pattern that matches only the start of the path is no
    // match.
    if (p == pat.size()) return s == path.size();
    if (!literal[p] && pat[p] == "**") {
        for (std::size_t k = s; k <= path.size(); ++k)
            if (match_segments(pat, p + 1, literal, path, k)) return true;
        return false;
    }
    if (s == path.size()) return false;
    // A literal segment is compared exactly, so a "*" in a real folder name has no special
    // meaning. Within a segment "*" cannot cross a slash, because the path is already split.
    const bool same = literal[p] ? pat[p] == path[s] : glob_match(pat[p], path[s]);
    return same && match_segments(pat, p + 1, literal, path, s + 1);
}

template <class Match>
bool scopes_allow(const std::vector<framework::Scope>& scopes, const char* key, Match&& matches) {
    // An allow match is only noted, since a later scope may still deny; a deny match ends the
    // search at once. With no scopes, or none that match, the answer is no. Entries without a
    // string under `key` are passed over.
    bool allowed = false;
    for (const auto& scope : scopes) {
        for (const auto& entry : scope.deny) {
            if (entry.is_object() && entry.contains(key) && entry[key].is_string() &&
                matches(entry[key].get<std::string>()))
                return false;
        }
        for (const auto& entry : scope.allow) {
            if (entry.is_object() && entry.contains(key) && entry[key].is_string() &&
                matches(entry[key].get<std::string>()))
                allowed = true;
        }
    }
    return allowed;
}

bool valid_scheme(std::string_view s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

// Expects a host already in lower case. An IPv6 address must be in brackets; elsewhere characters
// such as "%", "@" and "*" are refused.
bool valid_host(std::string_view h) {
    if (h.empty()) return false;
    if (h.front() == '[') {
        return h.back() == ']' && std::all_of(h.begin() + 1, h.end() - 1,
                                              [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; });
    }
    return std::all_of(h.begin(), h.end(), [](unsigned char c) {
        return std::islower(c) || std::isdigit(c) || c == '.' || c == '-' || c == '_';
    });
}

struct CurlUrlFree {
    void operator()(CURLU* u) const { libcurl().curl_url_cleanup(u); }
};

// Copies the part out and frees libcurl's string with its own function. A part that is absent
// gives an empty string, and `present` tells that from a successful read.
std::string url_part(CURLU* u, CURLUPart part, unsigned flags, bool* present = nullptr) {
    char* out = nullptr;
    CURLUcode rc = libcurl().curl_url_get(u, part, &out, flags);
    if (present) *present = rc == CURLUE_OK;
    if (rc != CURLUE_OK || !out) return {};
    std::string s(out);
    libcurl().curl_free(out);
    return s;
}

}  // namespace

// Reads the desktop's user-dirs.dirs, where a name such as DOWNLOAD stands in a line like
// XDG_DOWNLOAD_DIR="$HOME/Files". The last valid line wins, and invalid ones leave an earlier
// result in place. A missing file gives no result.
std::optional<fs::path> xdg_user_dir(std::string_view name) {
    std::string config = env_or_empty("XDG_CONFIG_HOME");
    const fs::path file = (config.empty() ? home_dir() / ".config" : fs::path(config)) / "user-dirs.dirs";
    std::ifstream in(file);
    const std::string key = "XDG_" + std::string(name) + "_DIR=";
    std::string line;
    std::optional<fs::path> found;
    while (std::getline(in, line)) {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string value = line.substr(start + key.size());
        if (value.size() < 2 || value.front() != '"') continue;
        std::string text;
        bool closed = false;
        for (std::size_t i = 1; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                // A backslash takes the next character as it is, so an escaped quote does not end
                // the value.
                text += value[++i];
            } else if (value[i] == '"') {
                closed = true;
                break;
            } else {
                text += value[i];
            }
        }
        if (!closed) continue;
        // Only "$HOME/..." and absolute paths are valid; "$HOME" alone means
        // the folder is switched off.
        if (text.rfind("$HOME/", 0) == 0 && text.size() > 6) {
            // Skips the six characters of "$HOME/", leaving a path relative to the home folder.
            found = home_dir() / text.substr(6);
        } else if (!text.empty() && text[0] == '/') {
            found = fs::path(text);
        }
    }
    return found;
}

fs::path user_download_dir() {
    if (auto dir = xdg_user_dir("DOWNLOAD")) return *dir;
    return home_dir() / "Downloads";
}

PathVars current_path_vars() { return PathVars{user_download_dir()}; }

// Finds where a path really leads, even when its end does not exist yet, as for a file about to be
// created. If /home/u links to /data/u, then /home/u/new/f gives /data/u/new/f when "new" is
// missing.
Result<fs::path> resolve_real_path(std::string_view path) {
    if (path.empty() || path[0] != '/') return err("not an absolute path");
    // The C calls below stop at a NUL, so they would judge a shorter path than the one given.
    if (path.find('\0') != std::string_view::npos) return err("NUL byte in path");
    std::vector<std::string> parts;
    for (auto& p : split_path(path))
        if (p != ".") parts.push_back(std::move(p));

    std::string resolved = "/";
    std::string prefix;
    std::size_t used = 0;
    // Resolves ever longer prefixes and keeps the last that works. ".." is left to realpath, which
    // applies it after following links; folding it in the text first could name another folder.
    for (; used < parts.size(); ++used) {
        prefix += "/" + parts[used];
        char buffer[PATH_MAX];
        if (!::realpath(prefix.c_str(), buffer)) {
            // A link that leads nowhere (missing target, loop) names a place
            // we cannot judge: where it sits says nothing about where it points.
            struct stat st {};
            if (::lstat(prefix.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return err("unresolvable symbolic link");
            break;
        }
        resolved = buffer;
    }
    fs::path out(resolved);
    for (std::size_t i = used; i < parts.size(); ++i) {
        // With no real folder to climb from, the result of ".." cannot be known.
        if (parts[i] == "..") return err("\"..\" below a path that does not exist");
        out /= parts[i];
    }
    return out;
}

// "*" stands for any run of characters, slashes and the empty run included; everything else is
// literal. Only the latest star is retried: for "a*c" and "abcc", the star first takes "b", then
// grows to "bc" when text is left over, and the match succeeds.
bool glob_match(std::string_view pattern, std::string_view text) {
    std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // Lets the last star swallow one more character and restarts the pattern just after
            // it.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool path_pattern_matches(std::string_view pattern, const fs::path& resolved, const PathVars& vars) {
    std::vector<std::string> segments;
    std::vector<bool> literal;
    auto parts = split_path(pattern);
    const bool absolute = !pattern.empty() && pattern[0] == '/';
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i == 0 && !absolute && parts[0] == "$DOWNLOAD") {
            // The folder's own name is taken as written, never as a pattern.
            auto folder = resolve_real_path(vars.download.string());
            if (!folder) return false;
            for (auto& s : split_path(folder->string())) {
                segments.push_back(std::move(s));
                literal.push_back(true);
            }
            continue;
        }
        if (i == 0 && !absolute) return false;  // a relative pattern matches nothing
        segments.push_back(parts[i]);
        literal.push_back(false);
    }
    return match_segments(segments, 0, literal, split_path(resolved.string()), 0);
}

Result<fs::path> check_path(const std::vector<framework::Scope>& scopes, std::string_view path, const PathVars& vars) {
    // One message serves both an unresolvable path and one outside the scopes, so the caller
    // cannot tell them apart.
    const std::string refusal = "forbidden path: " + std::string(path);
    auto resolved = resolve_real_path(path);
    if (!resolved) return err(refusal);
    const bool ok = scopes_allow(
        scopes, "path", [&](const std::string& pattern) { return path_pattern_matches(pattern, *resolved, vars); });
    if (!ok) return err(refusal);
    return *resolved;
}

// Splits a URL into the parts the patterns are matched against. http and https are parsed by
// libcurl; other schemes, such as mailto:, keep everything after the colon as opaque text and are
// refused if "//" follows.
Result<ParsedUrl> parse_url(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || !valid_scheme(url.substr(0, colon))) return err("not an absolute URL");
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return err("control character or space in URL");
    ParsedUrl out;
    out.scheme = lower(std::string(url.substr(0, colon)));
    if (out.scheme != "http" && out.scheme != "https") {
        if (url.substr(colon + 1, 2) == "//") return err("unsupported URL scheme");
        out.opaque = std::string(url.substr(colon + 1));
        out.href = out.scheme + ":" + out.opaque;
        return out;
    }
    // Parsers disagree on a backslash (a browser reads it as "/", libcurl
    // as part of the user name): refuse it rather than guess.
    if (url.find('\\') != std::string_view::npos) return err("backslash in URL");
    if (!framework::curl_lib()) return err("cannot read URLs: " + framework::curl_lib().error());
    std::unique_ptr<CURLU, CurlUrlFree> u(libcurl().curl_url());
    if (!u) return err("out of memory");
    const std::string text(url);
    if (libcurl().curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return err("malformed URL");
    out.hierarchical = true;
    // International names are turned into their ASCII form and lowered, so one host has one
    // spelling for the patterns.
    std::string host = lower(url_part(u.get(), CURLUPART_HOST, CURLU_PUNYCODE));
    if (!valid_host(host)) return err("malformed host");
    bool has_port = false;
    // The default port is left out: https with :443 has the bare host as authority, while :8443
    // stays in it.
    std::string port = url_part(u.get(), CURLUPART_PORT, CURLU_NO_DEFAULT_PORT, &has_port);
    out.authority = has_port && !port.empty() ? host + ":" + port : host;
    out.path = url_part(u.get(), CURLUPART_PATH, 0);
    if (out.path.empty()) out.path = "/";
    bool has_query = false;
    std::string query = url_part(u.get(), CURLUPART_QUERY, 0, &has_query);
    // The query is kept in `path`, so path patterns see it as well.
    if (has_query) out.path += "?" + query;
    // The fragment is for the page only and is not part of a request.
    libcurl().curl_url_set(u.get(), CURLUPART_FRAGMENT, nullptr, 0);
    // The checked spelling of the host is put back before href is read, so the address used for
    // the request names the host that was matched.
    libcurl().curl_url_set(u.get(), CURLUPART_HOST, host.c_str(), 0);
    out.href = url_part(u.get(), CURLUPART_URL, 0);
    if (out.href.empty()) return err("malformed URL");
    return out;
}

bool url_pattern_matches(std::string_view pattern, const ParsedUrl& url) {
    const std::size_t colon = pattern.find(':');
    if (colon == std::string_view::npos || lower(std::string(pattern.substr(0, colon))) != url.scheme) return false;
    std::string_view rest = pattern.substr(colon + 1);
    // For an opaque address the whole text after the scheme is matched, so "mailto:*" covers every
    // mail address.
    if (!url.hierarchical) return rest.substr(0, 2) != "//" && glob_match(rest, url.opaque);
    if (rest.substr(0, 2) != "//") return false;
    rest.remove_prefix(2);
    // The authority ends at the first "/" or "?". Matching it apart from the path keeps a star in
    // the host part from reaching into the path.
    const std::size_t end = rest.find_first_of("/?");
    const std::string authority = lower(std::string(rest.substr(0, end)));
    if (!glob_match(authority, url.authority)) return false;
    // A pattern that names only a host allows every path on it; one that ends in "/" allows just
    // the root.
    if (end == std::string_view::npos) return true;
    // As the query counts, "/a" does not match "/a?x=1", but "/a*" does.
    return glob_match(rest.substr(end), url.path);
}

Result<ParsedUrl> check_url(const std::vector<framework::Scope>& scopes, std::string_view url) {
    const std::string refusal = "forbidden url: " + std::string(url);
    auto parsed = parse_url(url);
    if (!parsed) return err(refusal);
    const bool ok =
        scopes_allow(scopes, "url", [&](const std::string& pattern) { return url_pattern_matches(pattern, *parsed); });
    if (!ok) return err(refusal);
    return std::move(*parsed);
}

std::string file_uri(const fs::path& absolute) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : absolute.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace caisse::bridges
