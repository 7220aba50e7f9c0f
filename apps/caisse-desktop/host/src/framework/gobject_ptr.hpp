/*
 * Ties a GObject reference to a C++ lifetime: copying adds a reference, moving hands it over and
 * leaves null, and destruction drops it. Null is allowed throughout.
 */
#pragma once

#include <glib-object.h>

#include <utility>

namespace caisse::framework {

// Owns one reference of a GObject.
template <class T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    // Takes over a reference the caller owns.
    explicit GObjectPtr(T* owned) : p_(owned) {}
    static GObjectPtr ref(T* borrowed) {
        if (borrowed) g_object_ref(borrowed);
        return GObjectPtr(borrowed);
    }
    GObjectPtr(const GObjectPtr& o) : p_(o.p_) {
        if (p_) g_object_ref(p_);
    }
    GObjectPtr(GObjectPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    // The by-value parameter already holds its own reference; after the swap it releases the old
    // one, which also makes self-assignment work.
    GObjectPtr& operator=(GObjectPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~GObjectPtr() {
        if (p_) g_object_unref(p_);
    }
    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

}  // namespace caisse::framework
