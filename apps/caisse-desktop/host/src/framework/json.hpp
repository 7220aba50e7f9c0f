#pragma once

#include <nlohmann/json.hpp>

namespace caisse {
// Objects keep their keys in insertion order: several answers (the LAN
// display status, its pairing and events) have a fixed key order that the
// page and peers see.
using Json = nlohmann::ordered_json;
using OrderedJson = nlohmann::ordered_json;
}  // namespace caisse
