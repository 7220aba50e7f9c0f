/*
 * Swaps the application's file on Linux for the bytes of an update, and refuses Windows installer
 * packages. The replacement goes through stat, write, mode, flush and rename in that order, and a
 * failing step before the rename returns early with a text built from errno. Two guard objects
 * clean up on such a return: one closes the descriptor, the other deletes the temporary file until
 * it is told that the rename succeeded.
 */
#include "updater/install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace caisse::updater {

namespace {

class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return fd_; }
    // Closes now, reporting the error that a late write-back may bring.
    int close() {
        int rc = ::close(fd_);
        // Cleared even when close failed: Linux has released the number by then, and a second
        // close in the destructor could hit a descriptor opened since.
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// Removes the temporary file unless it was renamed into place.
class TempFile {
public:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    ~TempFile() {
        if (!committed_) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }
    void commit() { committed_ = true; }

private:
    std::string path_;
    bool committed_ = false;
};

// Reads errno, so call it straight after the failing call, before another call can change it.
std::string failure(const char* step) {
    return std::string("the update could not be installed (") + step + "): " + std::strerror(errno);
}

}  // namespace

Result<void> LinuxInstallerLauncher::launch(PackageKind, std::span<const std::uint8_t>) {
    return err("the update package is a Windows installer, which cannot be installed on this system");
}

Result<void> replace_executable(const std::filesystem::path& executable, std::span<const std::uint8_t> bytes) {
    struct stat st {};
    if (executable.empty() || ::stat(executable.c_str(), &st) != 0) return err(failure("reading the application"));
    if (!S_ISREG(st.st_mode)) return err("the update could not be installed: the application is not a regular file");

    // Same folder, so the rename stays on one file system and is atomic.
    std::string name_template =
        (executable.parent_path() / ("." + executable.filename().string() + ".update-XXXXXX")).string();
    std::vector<char> name(name_template.begin(), name_template.end());
    name.push_back('\0');
    // mkostemp writes the chosen name back into the buffer, hence the writable copy ending in a
    // null character.
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0) return err(failure("creating the new file"));
    TempFile temp(name.data());

    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so p and left advance by what was taken; an
        // interrupted call is simply repeated.
        ssize_t n = ::write(fd.get(), p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return err(failure("writing the new file"));
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // mkostemp creates the file readable and writable by its owner only; without the old mode the
    // new application could not be executed.
    if (::fchmod(fd.get(), st.st_mode & 07777) != 0) return err(failure("setting the file mode"));
    // Has to come before the rename, or a crash could leave the application's name on a file whose
    // data never reached the disk.
    if (::fsync(fd.get()) != 0) return err(failure("flushing the new file"));
    if (fd.close() != 0) return err(failure("closing the new file"));
    if (::rename(temp.path().c_str(), executable.c_str()) != 0) return err(failure("replacing the application"));
    temp.commit();

    // Make the rename itself durable; the new file is already in place, so
    // a failure here is no reason to report the update as failed.
    UniqueFd dir(::open(executable.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) (void)::fsync(dir.get());
    return {};
}

// Ask before replacing the file: once another file is renamed over it, Linux appends " (deleted)"
// to this link's text.
std::filesystem::path running_executable() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : p;
}

}  // namespace caisse::updater
