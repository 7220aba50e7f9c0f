/*
 * Opens libcups at run time, fills a table with its function pointers and keeps the outcome, table
 * or error, for the rest of the process.
 */
#include "commands/cups_lib.hpp"

#include <mutex>
#include <optional>
#include <string>

#include "framework/log.hpp"
#include "framework/shared_library.hpp"

namespace caisse::printer {

Result<CupsLib> load_cups_lib(const char* soname) {
    auto handle = framework::open_shared_library(soname);
    if (!handle) return err(handle.error());
    CupsLib lib;
    framework::FunctionResolver resolve(*handle, soname);
// The one name picks both the table member and the symbol: cupsUser becomes resolve(lib.cupsUser,
// "cupsUser").
#define CAISSE_RESOLVE(name) resolve(lib.name, #name)
    CAISSE_RESOLVE(cupsSetPasswordCB2);
    CAISSE_RESOLVE(cupsServer);
    CAISSE_RESOLVE(cupsEncryption);
    CAISSE_RESOLVE(cupsUser);
    CAISSE_RESOLVE(cupsDoRequest);
    CAISSE_RESOLVE(cupsSendRequest);
    CAISSE_RESOLVE(cupsWriteRequestData);
    CAISSE_RESOLVE(cupsGetResponse);
    CAISSE_RESOLVE(httpConnect2);
    CAISSE_RESOLVE(httpSetTimeout);
    CAISSE_RESOLVE(httpClose);
    CAISSE_RESOLVE(ippPort);
    CAISSE_RESOLVE(ippNewRequest);
    CAISSE_RESOLVE(ippAddString);
    CAISSE_RESOLVE(ippDelete);
    CAISSE_RESOLVE(ippLength);
    CAISSE_RESOLVE(ippGetStatusCode);
    CAISSE_RESOLVE(ippFindAttribute);
    CAISSE_RESOLVE(ippFindNextAttribute);
    CAISSE_RESOLVE(ippGetString);
#undef CAISSE_RESOLVE
    // No lookup above is checked on its own; a missing symbol turns into an error here.
    return resolve.finish(lib);
}

const Result<CupsLib>& cups_lib() {
    static std::once_flag once;
    static std::optional<Result<CupsLib>> loaded;
    std::call_once(once, [] {
        auto lib = load_cups_lib(CAISSE_CUPS_SONAME);
        if (!lib) log_line("printer", "system print queues unavailable: " + lib.error());
        // Stored on failure too, so the dereference below holds a value and a failed load is
        // neither retried nor logged again.
        loaded.emplace(std::move(lib));
    });
    return *loaded;
}

}  // namespace caisse::printer
