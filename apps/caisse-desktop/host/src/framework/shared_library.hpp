#pragma once

#include <dlfcn.h>

#include <string>

#include "framework/result.hpp"

namespace caisse::framework {

// A library loaded on first use rather than linked: its start-up cost (and
// that of everything it pulls in) is paid only by the runs that need it.
// Opened for the rest of the process, never closed, so the functions resolved
// from it stay valid.
inline Result<void*> open_shared_library(const char* soname) {
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        return err(std::string("cannot load ") + soname + (why ? std::string(": ") + why : std::string()));
    }
    return handle;
}

// Sets `slot` to the function `name` of the library; false when it has none.
// `slot`'s type comes from the library's own header, so every call through it
// is type-checked as a direct call would be.
template <class Fn>
bool resolve_function(void* handle, Fn& slot, const char* name) {
    slot = reinterpret_cast<Fn>(::dlsym(handle, name));
    return slot != nullptr;
}

}  // namespace caisse::framework
