/*
 * Answers path questions from the page, mostly by working on the text alone. Environment variables
 * and the XDG user folders come in for known folders, and the working folder for resolving
 * relative paths. Each operation reads its arguments, rejects on a bad one, and otherwise resolves
 * with the result of a small helper; join and resolve both end in normalize_path. Files are not
 * checked for existence by the text helpers.
 */
#include "bridges/paths.hpp"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "bridges/scope.hpp"
#include "bridges/support.hpp"
#include "framework/args.hpp"

namespace caisse::bridges {

namespace {

// The variable counts only when it holds an absolute path; otherwise the folder is placed under
// HOME. With XDG_CONFIG_HOME unset and HOME=/home/x, ".config" gives /home/x/.config.
std::string env_dir(const char* var, const char* under_home) {
    if (const char* v = std::getenv(var); v && *v == '/') return v;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/") + "/" + under_home;
}

std::string home() {
    const char* h = std::getenv("HOME");
    return h && *h ? h : "/";
}

std::string user_dir(std::string_view xdg, const char* fallback) {
    if (auto d = xdg_user_dir(xdg)) return d->string();
    return home() + "/" + fallback;
}

// Stops at one character so that the root stays "/".
std::string strip_trailing_slashes(std::string_view p) {
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    return std::string(p);
}

// Trailing slashes are ignored: "/a/b/" gives "b". The root has no name and gives an empty string.
std::string base_name(std::string_view path) {
    std::string p = strip_trailing_slashes(path);
    if (p == "/") return "";
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// "a" gives ".", "/a" gives "/", and "/a//b" gives "/a", since the slashes left before the last
// name are stripped as well.
std::string dir_name(std::string_view path) {
    std::string p = strip_trailing_slashes(path);
    const auto slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return strip_trailing_slashes(p.substr(0, slash));
}

// Returns the extension without its dot: "a.tar.gz" gives "gz". A name whose only dot comes first,
// such as ".profile", has none.
std::string ext_name(std::string_view path) {
    const std::string name = base_name(path);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";
    return name.substr(dot + 1);
}

// A missing key, a value that is not an array, or a single element that is not a string fails the
// whole list.
Result<std::vector<std::string>> strings(const framework::ArgReader& args, std::string_view key) {
    const Json* v = args.find(key);
    if (!v || !v->is_array()) return err(args.error(key, "expected an array of strings"));
    std::vector<std::string> out;
    for (const Json& s : *v) {
        if (!s.is_string()) return err(args.error(key, "expected an array of strings"));
        out.push_back(s.get<std::string>());
    }
    return out;
}

// Empty parts are skipped, and a later absolute part does not restart the path: "a" and "/b" give
// "a/b". An empty list gives ".".
std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (p.empty()) continue;
        if (!out.empty() && out.back() != '/') out += '/';
        out += p;
    }
    return normalize_path(out);
}

}  // namespace

std::string normalize_path(std::string_view path) {
    if (path.empty()) return ".";
    const bool absolute = path[0] == '/';
    std::vector<std::string> out;
    std::size_t i = 0;
    // After a trailing slash i equals the size and yields one empty part, which is dropped; after
    // the last part i becomes size + 1 and ends the loop.
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        std::string_view part = path.substr(i, j - i);
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            // A ".." removes the name before it. With none to remove it is kept in a relative path
            // and dropped at the root: "../a/../.." gives "../..", while "/a/../../b" gives "/b".
            if (!out.empty() && out.back() != "..") {
                out.pop_back();
            } else if (!absolute) {
                out.emplace_back("..");
            }
        } else {
            out.emplace_back(part);
        }
        i = j + 1;
    }
    std::string s = absolute ? "/" : "";
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (k) s += '/';
        s += out[k];
    }
    // A relative path that folds away entirely, such as "a/..", becomes ".".
    return s.empty() ? "." : s;
}

// Names match exactly, including case, and an unknown one gives nullopt. The App folders end in
// the identifier; AppData and AppLocalData are the same folder.
std::optional<std::string> known_directory(std::string_view name, const std::string& identifier) {
    if (name == "Download") return user_download_dir().string();
    if (name == "Desktop") return user_dir("DESKTOP", "Desktop");
    if (name == "Document") return user_dir("DOCUMENTS", "Documents");
    if (name == "Picture") return user_dir("PICTURES", "Pictures");
    if (name == "Music") return user_dir("MUSIC", "Music");
    if (name == "Video") return user_dir("VIDEOS", "Videos");
    if (name == "Home") return home();
    if (name == "Temp") {
        // A relative TMPDIR is ignored in favour of /tmp.
        const char* t = std::getenv("TMPDIR");
        return std::string(t && *t == '/' ? t : "/tmp");
    }
    if (name == "AppData" || name == "AppLocalData") return env_dir("XDG_DATA_HOME", ".local/share") + "/" + identifier;
    if (name == "AppConfig") return env_dir("XDG_CONFIG_HOME", ".config") + "/" + identifier;
    if (name == "AppCache") return env_dir("XDG_CACHE_HOME", ".cache") + "/" + identifier;
    return std::nullopt;
}

namespace {

// Borrows the call and the bridge's identifier function, so it is valid only while handle runs.
struct PathCall {
    framework::BridgeCall& call;
    framework::ArgReader args;
    const std::function<std::string()>& identifier;

    void resolve(Json value) const { call.respond.resolve(std::move(value)); }
};

// The operations on one path.
using OnPath = void (*)(PathCall&, const std::string& path);
std::function<void(PathCall&)> on_path(OnPath run) {
    return [run](PathCall& c) {
        auto path = c.args.string("path");
        if (!path) return c.call.respond.reject(path.error());
        run(c, *path);
    };
}

void resolve_paths(PathCall& c) {
    auto parts = strings(c.args, "paths");
    if (!parts) return c.call.respond.reject(parts.error());
    // From the last absolute part on; the working folder before that.
    std::vector<std::string> used;
    // Walks backwards and stops at the last absolute part, since it overrides those before it:
    // "/a", "b", "/c", "d" leaves "/c", "d" and gives "/c/d".
    for (auto it = parts->rbegin(); it != parts->rend(); ++it) {
        used.insert(used.begin(), *it);
        if (!it->empty() && (*it)[0] == '/') break;
    }
    // No absolute part was found, or the list was empty. The working folder goes in front, so "b"
    // in /w gives "/w/b"; if it cannot be read, the root is used.
    if (used.empty() || used.front().empty() || used.front()[0] != '/') {
        char cwd[4096];
        used.insert(used.begin(), ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string("/"));
    }
    c.resolve(join(used));
}

const OperationTable<PathCall> kOperations = {
    {"join",
     [](PathCall& c) {
         auto parts = strings(c.args, "paths");
         if (!parts) return c.call.respond.reject(parts.error());
         c.resolve(join(*parts));
     }},
    {"resolve", resolve_paths},
    {"resolve_directory",
     [](PathCall& c) {
         auto name = c.args.string("directory");
         if (!name) return c.call.respond.reject(name.error());
         // The identifier is asked for at each request, not stored as text.
         auto dir = known_directory(*name, c.identifier());
         if (!dir) return c.call.respond.reject(c.args.error("directory", "unknown folder " + *name));
         c.resolve(*dir);
     }},
    {"basename", on_path([](PathCall& c, const std::string& path) {
         std::string b = base_name(path);
         if (const Json* ext = c.args.find("ext"); ext && ext->is_string()) {
             const auto& e = ext->get_ref<const std::string&>();
             // The suffix is removed only if something remains: "a.txt" with ".txt" gives "a", but
             // a file named ".txt" keeps its name. An "ext" that is not a string is ignored.
             if (!e.empty() && b.size() > e.size() && b.compare(b.size() - e.size(), e.size(), e) == 0)
                 b.resize(b.size() - e.size());
         }
         c.resolve(b);
     })},
    {"dirname", on_path([](PathCall& c, const std::string& path) { c.resolve(dir_name(path)); })},
    {"extname", on_path([](PathCall& c, const std::string& path) { c.resolve(ext_name(path)); })},
    {"is_absolute", on_path([](PathCall& c, const std::string& path) { c.resolve(!path.empty() && path[0] == '/'); })},
    {"normalize", on_path([](PathCall& c, const std::string& path) { c.resolve(normalize_path(path)); })},
};

}  // namespace

void PathBridge::handle(framework::BridgeCall call) {
    // The "path." prefix and operation name label the argument reader for this call.
    PathCall c{call, framework::ArgReader("path." + call.operation, call.args), identifier_};
    run_operation(kOperations, "path", call.operation, c, call.respond);
}

}  // namespace caisse::bridges
