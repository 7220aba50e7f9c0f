/*
 * Opens the libcurl shared library at run time, fills a table of function pointers from it and
 * keeps one shared table for the process. The loader leaves libcurl uninitialised; the cached
 * accessor adds the global initialisation, and a failure of either step is logged once and kept as
 * the answer.
 */
#include "framework/curl_lib.hpp"

#include <mutex>
#include <optional>
#include <string>

#include "framework/log.hpp"
#include "framework/shared_library.hpp"

namespace caisse::framework {

Result<CurlLib> load_curl_lib(const char* soname) {
    auto handle = open_shared_library(soname);
    if (!handle) return err(handle.error());
    CurlLib lib;
    FunctionResolver resolve(*handle, soname);
// The field and the symbol looked up come from the same token, so the two names cannot drift
// apart.
#define CAISSE_RESOLVE(name) resolve(lib.name, #name)
    CAISSE_RESOLVE(curl_global_init);
    CAISSE_RESOLVE(curl_easy_init);
    CAISSE_RESOLVE(curl_easy_cleanup);
    CAISSE_RESOLVE(curl_easy_setopt);
    CAISSE_RESOLVE(curl_easy_getinfo);
    CAISSE_RESOLVE(curl_easy_perform);
    CAISSE_RESOLVE(curl_easy_strerror);
    CAISSE_RESOLVE(curl_slist_append);
    CAISSE_RESOLVE(curl_slist_free_all);
    CAISSE_RESOLVE(curl_url);
    CAISSE_RESOLVE(curl_url_cleanup);
    CAISSE_RESOLVE(curl_url_get);
    CAISSE_RESOLVE(curl_url_set);
    CAISSE_RESOLVE(curl_free);
#undef CAISSE_RESOLVE
    return resolve.finish(lib);
}

const Result<CurlLib>& curl_lib() {
    static std::once_flag once;
    static std::optional<Result<CurlLib>> loaded;
    std::call_once(once, [] {
        auto lib = load_curl_lib(CAISSE_CURL_SONAME);
        // Initialisation is skipped when loading failed, as there is no table to call through;
        // when it fails itself, the loaded table is replaced by an error.
        if (lib && lib.value().curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            lib = err(std::string(CAISSE_CURL_SONAME) + " could not be initialised");
        if (!lib) log_line("http", "HTTP client unavailable: " + lib.error());
        loaded.emplace(std::move(lib));
    });
    return *loaded;
}

}  // namespace caisse::framework
