#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace caisse {

// A semantic version (MAJOR.MINOR.PATCH[-pre][+build]).
struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> prerelease;
    std::string build;
};

// Strict parse; release tags written "v1.2.3" are accepted too.
std::optional<SemVer> parse_semver(std::string_view text);

// Precedence order: negative, zero or positive. Build metadata is ignored.
int compare(const SemVer& a, const SemVer& b);

}  // namespace caisse
