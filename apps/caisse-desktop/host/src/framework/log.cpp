/*
 * Writes one diagnostic line to standard error, assembled whole beforehand.
 */
#include "framework/log.hpp"

#include <unistd.h>

#include <string>

namespace caisse {

void log_line(std::string_view module, std::string_view message) {
    std::string line;
    // The 3 covers the colon, the space and the newline.
    line.reserve(module.size() + message.size() + 3);
    line.append(module).append(": ").append(message).push_back('\n');
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        // A short write advances p, and the next round sends the remainder.
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n <= 0) return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace caisse
