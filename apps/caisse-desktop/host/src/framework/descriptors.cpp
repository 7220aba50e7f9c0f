/*
 * Sets the close-on-exec flag on a range of descriptors, with one system call where the kernel
 * supports it and otherwise by walking /proc/self/fd.
 */
#include "framework/descriptors.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

namespace caisse::framework {

namespace {

void mark(int fd) {
    int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && !(flags & FD_CLOEXEC)) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

}  // namespace

void mark_descriptors_close_on_exec(int lowest) {
    if (::syscall(SYS_close_range, static_cast<unsigned>(lowest), ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
    // Kernels before 5.11: walk the open descriptors one by one.
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return;
    const int own = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(e->d_name, &end, 10);
        // Skips "." and "..", which are not numbers, and the descriptor of this directory listing,
        // which closedir releases below.
        if (*e->d_name == '\0' || *end != '\0' || fd < lowest || fd == own) continue;
        mark(static_cast<int>(fd));
    }
    ::closedir(dir);
}

bool is_close_on_exec(int fd) {
    int flags = ::fcntl(fd, F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC);
}

}  // namespace caisse::framework
