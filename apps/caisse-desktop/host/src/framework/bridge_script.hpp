#pragma once

#include <string>

namespace caisse::framework {

// The per-run key the bridge script carries; fresh for every process.
const std::string& bridge_run_key();
// The scripts injected into the top frame of every local page before its own
// scripts: the page's side of the bridge, and the side that holds the key and
// posts to the host from the bridge's own script world.
std::string bridge_script();
std::string bridge_world_script(const std::string& key);
inline constexpr const char* kBridgeWorld = "caisse-bridge";

}  // namespace caisse::framework
