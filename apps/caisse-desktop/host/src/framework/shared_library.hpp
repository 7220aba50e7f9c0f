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

// Fills a table of the library's functions, one slot at a time, keeping the
// first name the library lacks. Each slot's type comes from the library's own
// header, so every call through it is type-checked as a direct call would be.
class FunctionResolver {
public:
    FunctionResolver(void* handle, const char* soname) : handle_(handle), soname_(soname) {}

    template <class Fn>
    void operator()(Fn& slot, const char* name) {
        if (missing_ != nullptr) return;
        slot = reinterpret_cast<Fn>(::dlsym(handle_, name));
        if (slot == nullptr) missing_ = name;
    }

    // The table, or the error naming the library and its first missing function.
    template <class Table>
    Result<Table> finish(Table table) const {
        if (missing_ != nullptr) return err(std::string(soname_) + " has no function " + missing_);
        return table;
    }

private:
    void* handle_;
    const char* soname_;
    const char* missing_ = nullptr;
};

}  // namespace caisse::framework
