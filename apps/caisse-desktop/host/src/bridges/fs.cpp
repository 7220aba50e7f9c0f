/*
 * Lets a page test for, open and write files within the scopes of its call. handle() gathers the
 * call into an FsCall and picks a handler from a table; operations on a path go through on_path,
 * which checks the path before the handler sees it. Handlers validate arguments first, then give
 * the runtime's pool a job holding its own copies, because the FsCall ends with handle(). Open
 * files stay in the resource table under the window's label, where a later write finds them by id.
 */
#include "bridges/fs.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "bridges/support.hpp"
#include "framework/args.hpp"

namespace caisse::bridges {

namespace fs = std::filesystem;

namespace {

// Owns one descriptor, with -1 for none. Declaring the moves removes the copies, so two owners can
// never close the same descriptor.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept {
        // The descriptor held before goes to `o` and is closed when `o` is destroyed.
        std::swap(fd_, o.fd_);
        return *this;
    }
    ~UniqueFd() {
        // 0 is a valid descriptor, hence >= and not >.
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// An open file handed to the page; writes to it are serialised.
struct OpenFile {
    explicit OpenFile(UniqueFd f) : fd(std::move(f)) {}
    // The table and running write jobs share the OpenFile, so the descriptor closes only when the
    // last of them lets go.
    const UniqueFd fd;
    std::mutex mutex;
};

// No symbolic link anywhere on the way (the path was resolved, so a link
// found now was swapped in); kernels without openat2 still refuse a final one.
int open_no_symlinks(const fs::path& path, int flags, mode_t mode) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC | O_NOCTTY);
    // openat2 fails with EINVAL when a mode is given without O_CREAT, whereas open() just ignores
    // it.
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    // Only a kernel that lacks the call leads to the fallback. Any other failure, such as ELOOP
    // for a link on the way, is final and leaves errno for the caller.
    if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
    return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, mode);
}

std::string open_error(const fs::path& path, int error) {
    // This comes from createNew, whose O_EXCL refuses an existing file.
    if (error == EEXIST) return "file already exists: " + path.string();
    return "cannot open " + path.string() + ": " + std::strerror(error);
}

// A fresh account may have no Downloads folder yet: creating a file directly
// in it creates that one folder (never any other).
Result<UniqueFd> open_for_write(const fs::path& path, int flags, const PathVars& vars) {
    int fd = open_no_symlinks(path, flags, 0644);
    if (fd < 0 && errno == ENOENT && (flags & O_CREAT)) {
        auto downloads = resolve_real_path(vars.download.string());
        // `path` is already resolved, so it is compared with the resolved Downloads folder. For
        // Downloads/a.csv the parent matches and the open is retried; for Downloads/x/a.csv it
        // does not, and the call fails.
        if (downloads && path.parent_path() == *downloads && ::mkdir(downloads->c_str(), 0755) == 0) {
            fd = open_no_symlinks(path, flags, 0644);
        } else {
            // The calls above may have changed errno, and the message below is built from it.
            errno = ENOENT;
        }
    }
    if (fd < 0) return err(open_error(path, errno));
    return UniqueFd(fd);
}

// write() may take less than asked: if 4 of 10 bytes go first, the next round offers the remaining
// 6. A signal only causes a retry. After an error, the bytes already written stay in the file.
Result<void> write_all(int fd, const std::vector<std::uint8_t>& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return err(std::string("write failed: ") + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
    return {};
}

// A value of another type, such as 1 or "yes", counts as absent and gives the fallback, not an
// error.
bool flag(const Json& options, const char* key, bool fallback) {
    if (!options.is_object() || !options.contains(key)) return fallback;
    const Json& v = options[key];
    return v.is_boolean() ? v.get<bool>() : fallback;
}

// Missing or null options become an empty object, so each flag takes its default.
Result<Json> options_of(const framework::ArgReader& args) {
    const Json* o = args.find("options");
    if (!o || o->is_null()) return Json::object();
    if (!o->is_object()) return err(args.error("options", "expected an object"));
    return *o;
}

}  // namespace

FsBridge::FsBridge(framework::Runtime& runtime, std::function<PathVars()> vars,
                   std::shared_ptr<ResourceTable> resources)
    : runtime_(runtime), vars_(std::move(vars)), resources_(std::move(resources)) {}

namespace {

struct FsCall {
    framework::BridgeCall& call;
    framework::ArgReader args;
    framework::Runtime& runtime;
    // Taken once per call, so the path check and the later open see the same folders.
    const PathVars vars;
    const std::shared_ptr<ResourceTable>& resources;

    void reject(std::string error) const { call.respond.reject(std::move(error)); }
};

// The operations on a path, which must match the call's scopes.
using OnPath = void (*)(FsCall&, const fs::path& path);
// Wraps a handler so that it runs only with a path check_path has accepted; a refusal is answered
// here.
std::function<void(FsCall&)> on_path(OnPath run) {
    return [run](FsCall& c) {
        auto raw = c.args.string("path");
        if (!raw) return c.reject(raw.error());
        auto path = check_path(c.call.scopes, *raw, c.vars);
        if (!path) return c.reject(path.error());
        run(c, *path);
    };
}

// Takes an id and no path: the path was checked when the file was opened.
void write_to_open_file(FsCall& c) {
    auto rid = c.args.integer("rid");
    if (!rid) return c.reject(rid.error());
    auto data = c.args.string("data");
    if (!data) return c.reject(data.error());
    auto bytes = base64_decode(*data);
    if (!bytes) return c.reject(c.args.error("data", bytes.error()));
    // The job keeps this pointer, so the file stays open until the write ends even if its table
    // entry is closed meanwhile.
    auto file = c.resources->get<OpenFile>(*rid, c.call.window_label);
    if (!file) return c.reject("unknown resource id " + std::to_string(*rid));
    auto job = [file, bytes = std::move(*bytes)]() -> Result<Json> {
        // Held for the whole of write_all, so the pieces of two writes to one file cannot mix.
        std::lock_guard lock(file->mutex);
        if (auto w = write_all(file->fd.get(), bytes); !w) return err(w.error());
        return Json(bytes.size());
    };
    answer_on_pool(c.runtime, c.call.respond, std::move(job));
}

void exists(FsCall& c, const fs::path& path) {
    auto job = [p = path]() -> Result<Json> {
        std::error_code ec;
        // With an error code passed in, a path that cannot be examined gives false instead of an
        // exception.
        return Json(fs::exists(p, ec));
    };
    answer_on_pool(c.runtime, c.call.respond, std::move(job));
}

void open_file(FsCall& c, const fs::path& path) {
    auto options = options_of(c.args);
    if (!options) return c.reject(options.error());
    // Asking for read is refused even when write is requested too.
    if (flag(*options, "read", false)) return c.reject("reading files is not allowed");
    const bool append = flag(*options, "append", false);
    if (!append && !flag(*options, "write", false)) {
        return c.reject(c.args.error("options", "open needs write or append"));
    }
    // {write, create, truncate} gives O_WRONLY | O_CREAT | O_TRUNC. createNew brings O_CREAT with
    // it, so create need not be set as well.
    int flags = O_WRONLY;
    if (append) flags |= O_APPEND;
    if (flag(*options, "truncate", false)) flags |= O_TRUNC;
    if (flag(*options, "create", false)) flags |= O_CREAT;
    if (flag(*options, "createNew", false)) flags |= O_CREAT | O_EXCL;
    auto job = [p = path, flags, vars = c.vars, table = c.resources, owner = c.call.window_label]() -> Result<Json> {
        auto fd = open_for_write(p, flags, vars);
        if (!fd) return err(fd.error());
        auto file = std::make_shared<OpenFile>(std::move(*fd));
        return Json(table->add(owner, file));
    };
    answer_on_pool(c.runtime, c.call.respond, std::move(job));
}

void write_file(FsCall& c, const fs::path& path) {
    auto options = options_of(c.args);
    if (!options) return c.reject(options.error());
    auto data = c.args.string("data");
    if (!data) return c.reject(data.error());
    auto bytes = base64_decode(*data);
    if (!bytes) return c.reject(c.args.error("data", bytes.error()));
    const bool append = flag(*options, "append", false);
    // Without append the old content is dropped, and create defaults to true here, unlike in open.
    // With no options the file is therefore created or replaced.
    int flags = O_WRONLY | (append ? O_APPEND : O_TRUNC);
    if (flag(*options, "create", true)) flags |= O_CREAT;
    if (flag(*options, "createNew", false)) flags |= O_CREAT | O_EXCL;
    auto job = [p = path, flags, vars = c.vars, bytes = std::move(*bytes)]() -> Result<Json> {
        auto fd = open_for_write(p, flags, vars);
        if (!fd) return err(fd.error());
        if (auto w = write_all(fd->get(), bytes); !w) return err(w.error());
        return Json(nullptr);
    };
    answer_on_pool(c.runtime, c.call.respond, std::move(job));
}

// "write" is the one entry without on_path, since its arguments carry no path.
const OperationTable<FsCall> kOperations = {
    {"write", write_to_open_file},
    {"exists", on_path(exists)},
    {"open", on_path(open_file)},
    {"write_file", on_path(write_file)},
};

}  // namespace

void FsBridge::handle(framework::BridgeCall call) {
    FsCall c{call, framework::ArgReader(command_name("fs", call), call.args), runtime_, vars_(), resources_};
    run_operation(kOperations, "fs", call.operation, c, call.respond);
}

}  // namespace caisse::bridges
