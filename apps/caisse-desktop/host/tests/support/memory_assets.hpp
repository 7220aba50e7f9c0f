/*
 * Serves interface files from a sorted map that tests fill directly through its public member;
 * lookups return the text or nullopt, and keys come back in order.
 */
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/assets.hpp"

namespace caisse::testing {

// Interface files held in memory, for code that reads the embedded table.
class MemoryAssets final : public framework::AssetSource {
public:
    MemoryAssets() = default;
    MemoryAssets(std::initializer_list<std::pair<const std::string, std::string>> files) : files(files) {}

    std::optional<std::string> lookup(std::string_view key) const override {
        auto it = files.find(key);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    std::vector<std::string> keys() const override {
        std::vector<std::string> out;
        for (const auto& [k, v] : files) out.push_back(k);
        return out;
    }

    // std::less<> lets find take a string_view without first building a std::string.
    std::map<std::string, std::string, std::less<>> files;
};

}  // namespace caisse::testing
