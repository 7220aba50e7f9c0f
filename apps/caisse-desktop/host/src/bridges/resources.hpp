#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "framework/bridge.hpp"

namespace caisse::bridges {

// Handles a page holds on host objects (open files, pending requests,
// response bodies), by resource id. Each belongs to the window that made it;
// another window cannot use or close it. Thread-safe.
class ResourceTable {
public:
    template <class T>
    std::int64_t add(const std::string& owner, std::shared_ptr<T> resource) {
        std::lock_guard lock(mutex_);
        const std::int64_t rid = next_++;
        entries_[rid] = Entry{owner, std::move(resource)};
        return rid;
    }

    // Null when the id is unknown, of another window or of another kind.
    template <class T>
    std::shared_ptr<T> get(std::int64_t rid, const std::string& owner) const {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(rid);
        if (it == entries_.end() || it->second.owner != owner) return nullptr;
        auto* p = std::any_cast<std::shared_ptr<T>>(&it->second.resource);
        return p ? *p : nullptr;
    }

    // Forgets the handle; the object goes when its last user lets go.
    bool close(std::int64_t rid, const std::string& owner);
    // Forgets every handle of one window (its page was replaced or closed).
    void forget(const std::string& owner);

private:
    struct Entry {
        std::string owner;
        std::any resource;
    };
    mutable std::mutex mutex_;
    std::map<std::int64_t, Entry> entries_;
    std::int64_t next_ = 1;
};

// The process's table, shared by the bridges that hand out handles.
std::shared_ptr<ResourceTable> shared_resources();

// "resources": close a handle.
class ResourcesBridge final : public framework::Bridge {
public:
    explicit ResourcesBridge(std::shared_ptr<ResourceTable> table = shared_resources()) : table_(std::move(table)) {}
    std::string_view name() const override { return "resources"; }
    void handle(framework::BridgeCall call) override;

private:
    std::shared_ptr<ResourceTable> table_;
};

}  // namespace caisse::bridges
