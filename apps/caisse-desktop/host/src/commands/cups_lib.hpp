#pragma once

#include <cups/cups.h>

#include "framework/result.hpp"

namespace caisse::printer {

// The libcups functions the system print queues call, resolved from the
// library at run time: the till starts without loading libcups and the
// libraries it pulls in (TLS, Avahi, ...). The names are the library's.
struct CupsLib {
    decltype(&::cupsSetPasswordCB2) cupsSetPasswordCB2 = nullptr;
    decltype(&::cupsServer) cupsServer = nullptr;
    decltype(&::cupsEncryption) cupsEncryption = nullptr;
    decltype(&::cupsUser) cupsUser = nullptr;
    decltype(&::cupsDoRequest) cupsDoRequest = nullptr;
    decltype(&::cupsSendRequest) cupsSendRequest = nullptr;
    decltype(&::cupsWriteRequestData) cupsWriteRequestData = nullptr;
    decltype(&::cupsGetResponse) cupsGetResponse = nullptr;
    decltype(&::httpConnect2) httpConnect2 = nullptr;
    decltype(&::httpSetTimeout) httpSetTimeout = nullptr;
    decltype(&::httpClose) httpClose = nullptr;
    decltype(&::ippPort) ippPort = nullptr;
    decltype(&::ippNewRequest) ippNewRequest = nullptr;
    decltype(&::ippAddString) ippAddString = nullptr;
    decltype(&::ippDelete) ippDelete = nullptr;
    decltype(&::ippLength) ippLength = nullptr;
    decltype(&::ippGetStatusCode) ippGetStatusCode = nullptr;
    decltype(&::ippFindAttribute) ippFindAttribute = nullptr;
    decltype(&::ippFindNextAttribute) ippFindNextAttribute = nullptr;
    decltype(&::ippGetString) ippGetString = nullptr;
};

// Loads `soname` and resolves every function of the table; the error names
// the library or the first missing function.
Result<CupsLib> load_cups_lib(const char* soname);

// The library the host was built against, loaded on the first call (once,
// whichever thread comes first); every later call answers the same.
const Result<CupsLib>& cups_lib();

}  // namespace caisse::printer
