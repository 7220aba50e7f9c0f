#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/json.hpp"
#include "framework/result.hpp"

namespace caisse::framework {

// The bridge's argument error: names the command and the key.
std::string argument_error(std::string_view command, std::string_view key, std::string_view why);

// Reads the named arguments of one command call. Keys are matched exactly;
// unknown keys are ignored. Every failure is the bridge's argument error.
class ArgReader {
public:
    ArgReader(std::string_view command, const Json& args) : command_(command), args_(args) {}

    Result<std::string> string(std::string_view key) const;
    Result<bool> boolean(std::string_view key) const;
    Result<std::int64_t> integer(std::string_view key) const;
    // Absent or null gives nullopt.
    Result<std::optional<std::int64_t>> optional_integer(std::string_view key) const;
    Result<Json> object(std::string_view key) const;
    // An array of whole numbers 0 to 255.
    Result<std::vector<std::uint8_t>> bytes(std::string_view key) const;

    // The raw value, or nullptr when the key is absent.
    const Json* find(std::string_view key) const;
    std::string error(std::string_view key, std::string_view why) const { return argument_error(command_, key, why); }
    std::string_view command() const { return command_; }

private:
    std::string command_;
    const Json& args_;
};

// True for a JSON number holding a whole value (1 and 1.0 alike, not 1.5).
bool is_whole_number(const Json& v);

}  // namespace caisse::framework
