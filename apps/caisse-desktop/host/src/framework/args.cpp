/*
 * Turns the JSON arguments of one command call into typed C++ values, or into an error text that
 * names the command and the key. The getters of ArgReader go through find, which gives a pointer
 * into the borrowed JSON, and check the JSON type before converting, so a wrong type comes back as
 * an error result. The reader refers to the arguments without copying them, so they must outlive
 * it.
 */
#include "framework/args.hpp"

#include <cmath>
#include <limits>

namespace caisse::framework {

// With command `open`, key `id` and reason `expected an integer`, the text is: invalid args `id`
// for command `open`: expected an integer.
std::string argument_error(std::string_view command, std::string_view key, std::string_view why) {
    std::string s = "invalid args `";
    s.append(key).append("` for command `").append(command).append("`: ").append(why);
    return s;
}

// Arguments that are not an object count as having no keys. A key holding null is still found, so
// the required getters report a wrong type for it, not a missing key.
const Json* ArgReader::find(std::string_view key) const {
    if (!args_.is_object()) return nullptr;
    auto it = args_.find(key);
    return it == args_.end() ? nullptr : &*it;
}

namespace {
const char* missing_why = "command requires the key";
}

Result<std::string> ArgReader::string(std::string_view key) const {
    const Json* v = find(key);
    if (!v) return err(error(key, missing_why));
    if (!v->is_string()) return err(error(key, "expected a string"));
    return v->get<std::string>();
}

Result<bool> ArgReader::boolean(std::string_view key) const {
    const Json* v = find(key);
    if (!v) return err(error(key, missing_why));
    if (!v->is_boolean()) return err(error(key, "expected a boolean"));
    return v->get<bool>();
}

// The finiteness test is needed because infinity equals its own floor. This accepts 1.0, whereas
// ArgReader::integer refuses anything stored as a float.
bool is_whole_number(const Json& v) {
    if (v.is_number_integer()) return true;
    if (!v.is_number_float()) return false;
    double d = v.get<double>();
    return std::isfinite(d) && std::floor(d) == d;
}

namespace {
Result<std::int64_t> whole(const ArgReader& r, std::string_view key, const Json& v) {
    // The unsigned case must come first: is_number_integer is also true for unsigned values, and
    // reading 9223372036854775808 as int64 would turn it negative instead of reporting the range
    // error.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return err(r.error(key, "integer out of range"));
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        // Integers are never sent as 9100.0 by a page; a fraction is a type error.
        return err(r.error(key, "expected an integer"));
    }
    return err(r.error(key, "expected an integer"));
}
}  // namespace

Result<std::int64_t> ArgReader::integer(std::string_view key) const {
    const Json* v = find(key);
    if (!v) return err(error(key, missing_why));
    return whole(*this, key, *v);
}

Result<std::optional<std::int64_t>> ArgReader::optional_integer(std::string_view key) const {
    const Json* v = find(key);
    // Null and absent both mean "not given", but a present value of the wrong type or range is
    // still an error.
    if (!v || v->is_null()) return std::optional<std::int64_t>{};
    auto r = whole(*this, key, *v);
    if (!r) return err(std::move(r).error());
    return std::optional<std::int64_t>{*r};
}

Result<Json> ArgReader::object(std::string_view key) const {
    const Json* v = find(key);
    if (!v) return err(error(key, missing_why));
    if (!v->is_object()) return err(error(key, "expected an object"));
    return *v;
}

Result<std::vector<std::uint8_t>> ArgReader::bytes(std::string_view key) const {
    const Json* v = find(key);
    if (!v) return err(error(key, missing_why));
    if (!v->is_array()) return err(error(key, "expected an array of bytes"));
    std::vector<std::uint8_t> out;
    out.reserve(v->size());
    for (const Json& b : *v) {
        // Floats such as 1.0 are refused here too. One bad element fails the call and drops the
        // bytes gathered so far, while an empty array gives an empty vector.
        if (!b.is_number_integer()) return err(error(key, "expected an array of bytes"));
        // Values are compared at full width before narrowing: 256 fails here instead of becoming
        // 0, and a negative number such as -1 fails in the signed branch.
        if (b.is_number_unsigned()) {
            auto u = b.get<std::uint64_t>();
            if (u > 255) return err(error(key, "byte value out of range 0..255"));
            out.push_back(static_cast<std::uint8_t>(u));
        } else {
            auto i = b.get<std::int64_t>();
            if (i < 0 || i > 255) return err(error(key, "byte value out of range 0..255"));
            out.push_back(static_cast<std::uint8_t>(i));
        }
    }
    return out;
}

}  // namespace caisse::framework
