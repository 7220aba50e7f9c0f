/*
 * Gathers facts about the system once and serves them from that stored copy in two ways: as a
 * frozen object in a script for the page, and as answers to single queries. Nothing is read from
 * the system again after construction, so a later change to the environment does not show.
 */
#include "bridges/os_info.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <fstream>

#include "bridges/support.hpp"

namespace caisse::bridges {

namespace {
// Gives the first VERSION_ID value without its surrounding double quotes: VERSION_ID="12" yields
// 12. A missing file or key gives an empty string, which the caller replaces.
std::string os_release_version() {
    std::ifstream in("/etc/os-release");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VERSION_ID=", 0) == 0) {
            // 11 is the length of "VERSION_ID=".
            std::string v = line.substr(11);
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

// The first usable variable wins, with LC_ALL ahead of LC_MESSAGES and LANG. Encoding and modifier
// are cut off and underscores become hyphens, so fr_CA.UTF-8 gives fr-CA. Empty when none is
// usable.
std::string system_locale() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v || std::string_view(v) == "C" || std::string_view(v) == "POSIX") continue;
        std::string s(v);
        s = s.substr(0, s.find_first_of(".@"));
        for (char& c : s)
            if (c == '_') c = '-';
        return s;
    }
    return {};
}
}  // namespace

OsFacts current_os_facts() {
    OsFacts f;
    // Zeroed, so that release and machine read as empty strings if uname fails.
    struct utsname u {};
    uname(&u);
    f.eol = "\n";
    f.type = "linux";
    f.platform = "linux";
    f.family = "unix";
    f.version = os_release_version();
    // Without a distribution version, the kernel release stands in.
    if (f.version.empty()) f.version = u.release;
    f.arch = u.machine;
    f.exe_extension = "";
    f.locale = system_locale();
    return f;
}

// The JSON dump quotes and escapes the values, so they can stand directly in the script as an
// object literal. The locale is left out and can only be had through its operation.
std::string OsInfoBridge::page_script() const {
    Json j = {{"eol", facts_.eol},
              {"type", facts_.type},
              {"platform", facts_.platform},
              {"family", facts_.family},
              {"version", facts_.version},
              {"arch", facts_.arch},
              {"exeExtension", facts_.exe_extension}};
    return "\nObject.defineProperty(window, \"__CAISSE_OS__\", { value: Object.freeze(" + j.dump() +
           "), writable: false, configurable: false });\n";
}

namespace {

struct OsCall {
    const OsFacts& facts;
    const framework::Responder& respond;
};

// Every operation answers one fact.
std::function<void(OsCall&)> answer_with(Json (*read)(const OsFacts&)) {
    // Captures a plain function pointer, so the table's readers must be lambdas without captures.
    return [read](OsCall& c) { c.respond.resolve(read(c.facts)); };
}

// An undetermined locale is answered as null, not as an empty string.
const OperationTable<OsCall> kOperations = {
    {"arch", answer_with([](const OsFacts& f) { return Json(f.arch); })},
    {"exe_extension", answer_with([](const OsFacts& f) { return Json(f.exe_extension); })},
    {"family", answer_with([](const OsFacts& f) { return Json(f.family); })},
    {"locale", answer_with([](const OsFacts& f) { return f.locale.empty() ? Json(nullptr) : Json(f.locale); })},
    {"type", answer_with([](const OsFacts& f) { return Json(f.type); })},
    {"platform", answer_with([](const OsFacts& f) { return Json(f.platform); })},
    {"version", answer_with([](const OsFacts& f) { return Json(f.version); })},
    {"eol", answer_with([](const OsFacts& f) { return Json(f.eol); })},
};

}  // namespace

void OsInfoBridge::handle(framework::BridgeCall call) {
    // Holds references to the bridge's facts and to the local call, which is enough because each
    // operation resolves before it returns.
    OsCall c{facts_, call.respond};
    run_operation(kOperations, "os", call.operation, c, call.respond);
}

}  // namespace caisse::bridges
