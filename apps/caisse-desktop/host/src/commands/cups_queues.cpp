// System print queues through CUPS. Every call opens its own connection to the
// CUPS server and makes its IPP requests on that connection only, with a
// bounded connect and a time-out on every wait. The convenience calls of
// libcups (cupsGetNamedDest, cupsCreateJob, ...) are avoided on purpose: when
// the server stalls they fall back to connections of their own without our
// time-outs and can hold a pool thread for over a minute.

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "commands/cups_lib.hpp"
#include "commands/printer.hpp"
#include "commands/printer_errors.hpp"

namespace caisse::printer {

namespace {

constexpr int kConnectTimeoutMs = 2000;
constexpr double kIoTimeoutSeconds = 5.0;
constexpr std::size_t kChunk = 64 * 1024;

// The library's functions; only called once connect_to_server has found it.
const CupsLib& cups() { return *cups_lib(); }

// Called by libcups when a wait on the server passes the time-out: 0 gives up.
int give_up(http_t*, void*) { return 0; }

// The default callback prompts on the terminal and would wait forever.
const char* no_password(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

struct HttpClose {
    void operator()(http_t* http) const { cups().httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
    void operator()(ipp_t* ipp) const { cups().ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

bool failed(ipp_status_t status) { return status > IPP_STATUS_OK_EVENTS_COMPLETE; }

// libcups keeps its server, password callback and last error per thread; each
// call sets what it relies on, on the pool thread it runs on. No connection
// either when libcups cannot be loaded (said once in the log).
Connection connect_to_server() {
    if (!cups_lib()) return nullptr;
    cups().cupsSetPasswordCB2(no_password, nullptr);
    Connection http(cups().httpConnect2(cups().cupsServer(), cups().ippPort(), nullptr, AF_UNSPEC,
                                        cups().cupsEncryption(), 1, kConnectTimeoutMs, nullptr));
    if (http) cups().httpSetTimeout(http.get(), kIoTimeoutSeconds, give_up, nullptr);
    return http;
}

// The rules cupsd applies to printer names. Anything else cannot be a queue,
// and must not reach the request path.
bool is_valid_queue_name(const std::string& name) {
    if (name.empty() || name.size() > 127) return false;
    for (char c : name) {
        auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F || c == '/' || c == '\\' || c == '?' || c == '\'' || c == '"' || c == '#')
            return false;
    }
    return true;
}

std::string percent_encoded(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        if (plain) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 0x0F]);
        }
    }
    return out;
}

struct QueuePath {
    std::string resource;  // HTTP path the request is posted to
    std::string uri;       // printer-uri attribute
};

QueuePath queue_path(const std::string& queue) {
    std::string resource = "/printers/" + percent_encoded(queue);
    return {resource, "ipp://localhost" + resource};
}

Ipp new_request(ipp_op_t op, const char* printer_uri) {
    Ipp request(cups().ippNewRequest(op));
    if (printer_uri != nullptr)
        cups().ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri);
    cups().ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                        cups().cupsUser());
    return request;
}

// cupsDoRequest takes the request and frees it.
Ipp do_request(http_t* http, Ipp request, const char* resource) {
    return Ipp(cups().cupsDoRequest(http, request.release(), resource));
}

Result<void> find_queue(http_t* http, const QueuePath& path) {
    Ipp request = new_request(IPP_OP_GET_PRINTER_ATTRIBUTES, path.uri.c_str());
    cups().ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                        "printer-name");
    Ipp response = do_request(http, std::move(request), path.resource.c_str());
    if (!response) return err(kPrinterUnreachable);
    ipp_status_t status = cups().ippGetStatusCode(response.get());
    if (status == IPP_STATUS_ERROR_NOT_FOUND) return err(kPrinterQueueInvalid);
    if (failed(status)) return err(kPrinterUnreachable);
    return {};
}

// One Print-Job request carrying the document: the server keeps nothing of a
// request that does not arrive whole, so there is no half job to cancel.
Result<void> print_job(http_t* http, const QueuePath& path, std::span<const std::uint8_t> bytes) {
    Ipp request = new_request(IPP_OP_PRINT_JOB, path.uri.c_str());
    cups().ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "receipt");
    cups().ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                        CUPS_FORMAT_RAW);
    // The length is that of the whole body: the IPP message, then the document.
    // Nothing has been sent when the request cannot be started.
    const std::size_t length = cups().ippLength(request.get()) + bytes.size();
    if (cups().cupsSendRequest(http, request.get(), path.resource.c_str(), length) != HTTP_STATUS_CONTINUE)
        return err(kPrinterUnreachable);
    while (!bytes.empty()) {
        std::size_t n = std::min(bytes.size(), kChunk);
        if (cups().cupsWriteRequestData(http, reinterpret_cast<const char*>(bytes.data()), n) != HTTP_STATUS_CONTINUE)
            return err(kPrinterWriteFailed);
        bytes = bytes.subspan(n);
    }
    Ipp response(cups().cupsGetResponse(http, path.resource.c_str()));
    // The whole document went out but its fate is unknown.
    if (!response) return err(kPrinterWriteFailed);
    ipp_status_t status = cups().ippGetStatusCode(response.get());
    if (status == IPP_STATUS_ERROR_NOT_FOUND) return err(kPrinterQueueInvalid);
    // Refused (stopped queue, not accepting jobs, not allowed): nothing was queued.
    if (failed(status)) return err(kPrinterUnreachable);
    return {};
}

class CupsPrintQueues final : public PrintQueues {
public:
    Result<std::vector<std::string>> list() override {
        Connection http = connect_to_server();
        if (!http) return err(kPrinterQueueUnavailable);
        Ipp request = new_request(IPP_OP_CUPS_GET_PRINTERS, nullptr);
        cups().ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                            "printer-name");
        Ipp response = do_request(http.get(), std::move(request), "/");
        if (!response) return err(kPrinterQueueUnavailable);
        ipp_status_t status = cups().ippGetStatusCode(response.get());
        std::vector<std::string> names;
        // A server without any queue answers "not found": that is an empty list.
        if (status == IPP_STATUS_ERROR_NOT_FOUND) return names;
        if (failed(status)) return err(kPrinterQueueUnavailable);
        for (ipp_attribute_t* a = cups().ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME); a != nullptr;
             a = cups().ippFindNextAttribute(response.get(), "printer-name", IPP_TAG_NAME)) {
            if (const char* name = cups().ippGetString(a, 0, nullptr)) names.emplace_back(name);
        }
        return names;
    }

    Result<void> print(const std::string& queue, std::span<const std::uint8_t> bytes) override {
        if (!is_valid_queue_name(queue)) return err(kPrinterQueueInvalid);
        Connection http = connect_to_server();
        if (!http) return err(kPrinterUnreachable);
        const QueuePath path = queue_path(queue);
        if (auto found = find_queue(http.get(), path); !found) return found;
        // cupsd refuses an empty document; with nothing to print the call is done.
        if (bytes.empty()) return {};
        return print_job(http.get(), path, bytes);
    }
};

}  // namespace

std::unique_ptr<PrintQueues> make_system_print_queues() { return std::make_unique<CupsPrintQueues>(); }

}  // namespace caisse::printer
