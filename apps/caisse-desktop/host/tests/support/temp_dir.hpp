#pragma once

#include <filesystem>
#include <string_view>

namespace caisse::testing {

// A fresh folder under the system's temporary folder, removed afterwards.
// Its path is resolved once, so tests compare with what the code resolves.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "caisse-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace caisse::testing
