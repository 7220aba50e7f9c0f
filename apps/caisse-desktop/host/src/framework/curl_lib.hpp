#pragma once

#include <curl/curl.h>

#include "framework/result.hpp"

namespace caisse::framework {

// The libcurl functions the host calls, resolved from the library at run
// time: the till starts without loading libcurl and the libraries it pulls in
// (TLS, LDAP, ...). The names are the library's; variadic ones keep their
// variadic type.
struct CurlLib {
    decltype(&::curl_global_init) curl_global_init = nullptr;
    decltype(&::curl_easy_init) curl_easy_init = nullptr;
    decltype(&::curl_easy_cleanup) curl_easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) curl_easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) curl_easy_getinfo = nullptr;
    decltype(&::curl_easy_perform) curl_easy_perform = nullptr;
    decltype(&::curl_easy_strerror) curl_easy_strerror = nullptr;
    decltype(&::curl_slist_append) curl_slist_append = nullptr;
    decltype(&::curl_slist_free_all) curl_slist_free_all = nullptr;
    decltype(&::curl_url) curl_url = nullptr;
    decltype(&::curl_url_cleanup) curl_url_cleanup = nullptr;
    decltype(&::curl_url_get) curl_url_get = nullptr;
    decltype(&::curl_url_set) curl_url_set = nullptr;
    decltype(&::curl_free) curl_free = nullptr;
};

// Loads `soname` and resolves every function of the table; the error names
// the library or the first missing function. Does not initialise libcurl.
Result<CurlLib> load_curl_lib(const char* soname);

// The host's table: the library it was built against, loaded and globally
// initialised on the first call (once, whichever thread comes first); every
// later call answers the same, table or error.
const Result<CurlLib>& curl_lib();

// The table itself, for callers that have checked curl_lib() answered one.
inline const CurlLib& libcurl() { return *curl_lib(); }

}  // namespace caisse::framework
