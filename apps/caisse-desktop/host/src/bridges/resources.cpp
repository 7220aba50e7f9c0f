/*
 * Keeps host objects under integer ids, each tied to an owner, and lets a page close its own.
 * Bridges sharing the one table can therefore have their handles released by the same "close"
 * operation, while forget drops all that an owner still holds.
 */
#include "bridges/resources.hpp"

#include <vector>

#include "framework/args.hpp"

namespace caisse::bridges {

// An id held by another owner gives the same false as an unknown id, and its entry stays.
bool ResourceTable::close(std::int64_t rid, const std::string& owner) {
    std::any dropped;  // destroyed after the lock is released
    std::lock_guard lock(mutex_);
    auto it = entries_.find(rid);
    if (it == entries_.end() || it->second.owner != owner) return false;
    dropped = std::move(it->second.resource);
    entries_.erase(it);
    return true;
}

void ResourceTable::forget(const std::string& owner) {
    std::vector<std::any> dropped;  // destroyed after the lock is released
    std::lock_guard lock(mutex_);
    // erase returns the next valid iterator, so only the other branch advances.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.owner == owner) {
            dropped.push_back(std::move(it->second.resource));
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

std::shared_ptr<ResourceTable> shared_resources() {
    static const auto table = std::make_shared<ResourceTable>();
    return table;
}

void ResourcesBridge::handle(framework::BridgeCall call) {
    if (call.operation != "close") return call.respond.reject("unknown operation resources." + call.operation);
    framework::ArgReader args("resources.close", call.args);
    auto rid = args.integer("rid");
    if (!rid) return call.respond.reject(rid.error());
    // The calling window's label serves as the owner, so a window cannot close another's resource.
    if (!table_->close(*rid, call.window_label))
        return call.respond.reject("unknown resource id " + std::to_string(*rid));
    call.respond.resolve(nullptr);
}

}  // namespace caisse::bridges
