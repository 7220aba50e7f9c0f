#include "updater/http_client.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "framework/curl_lib.hpp"
#include "framework/curl_socket.hpp"
#include "framework/runtime.hpp"

namespace caisse::updater {

namespace {

using framework::libcurl;

// Header names compare without regard to case. The casts matter because std::tolower is undefined
// for negative char values.
bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Also drops a trailing CR and LF, since libcurl hands over header lines with their line ending.
std::string_view trim_ows(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

struct CurlDeleter {
    void operator()(CURL* c) const { libcurl().curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { libcurl().curl_slist_free_all(l); }
};

// State of a single GET, reached by the callbacks through their user pointer. `request` and
// `handlers` are borrowed from http_get's arguments and must outlive the transfer.
struct Transfer {
    const HttpRequest* request = nullptr;
    const HttpHandlers* handlers = nullptr;
    HttpResponse response;
    // Set on construction, before connecting, so time spent on connecting and redirects counts
    // towards `deadline`.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> deadline;  // from the announced length
    bool head_delivered = false;
    bool stopped = false;  // on_head said no
    bool callback_failed = false;
    bool too_large = false;
    bool too_slow = false;

    // "HTTP/1.1 404 Not Found" starts a new response: redirects and interim
    // responses each bring their own head, only the last one counts.
    void header_line(std::string_view line) {
        if (line.rfind("HTTP/", 0) == 0) {
            // Drops the headers of the previous head, so a redirect's Content-Length cannot be
            // taken for that of the final response.
            response.head = {};
            // For "HTTP/1.1 404 Not Found" this leaves "404 Not Found", split below into the code
            // and the reason. A line without a space leaves nothing, and the status becomes 0.
            std::string_view rest =
                line.substr(line.find(' ') == std::string_view::npos ? line.size() : line.find(' ') + 1);
            std::size_t sp = rest.find(' ');
            std::string_view code = rest.substr(0, sp);
            long status = 0;
            for (char c : code) {
                // Stopping at the first non-digit also copes with a line without a reason, where
                // the code still carries the line ending.
                if (c < '0' || c > '9') break;
                status = status * 10 + (c - '0');
            }
            response.head.status = status;
            if (sp != std::string_view::npos) response.head.reason = std::string(trim_ows(rest.substr(sp + 1)));
            return;
        }
        std::size_t colon = line.find(':');
        // The blank line that ends a head has no colon and is skipped here.
        if (colon == std::string_view::npos) return;
        response.head.headers.push_back(
            {std::string(trim_ows(line.substr(0, colon))), std::string(trim_ows(line.substr(colon + 1)))});
    }

    // Shows the head to the caller once and remembers the verdict; later calls only repeat it. It
    // must run after the last head is complete, hence the calls from on_body and, for a response
    // without a body, from http_get.
    bool deliver_head() {
        if (head_delivered) return !stopped;
        head_delivered = true;
        if (request->time_limit_for_length) {
            const std::string* length = find_header(response.head.headers, "Content-Length");
            // A missing or unreadable length reaches the caller's function as nullopt, so it still
            // decides on a limit.
            deadline = started + request->time_limit_for_length(length ? parse_content_length(*length) : std::nullopt);
        }
        if (handlers->on_head && !handlers->on_head(response.head)) stopped = true;
        return !stopped;
    }
};

// Returning anything other than the byte count makes libcurl abort, which is how a caught
// exception ends the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    try {
        t->header_line(std::string_view(data, size * count));
    } catch (...) {
        t->callback_failed = true;
        return 0;
    }
    return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    try {
        // Comes first, so on_head can refuse a response before any of its body is stored.
        if (!t->deliver_head()) return 0;
        // Checked only when data arrives; a server that falls silent is caught by the low-speed
        // limit set in http_get.
        if (t->deadline && std::chrono::steady_clock::now() > *t->deadline) {
            t->too_slow = true;
            return 0;
        }
        // Tested before appending, so the body never exceeds the limit: with 100 allowed and 90
        // stored, a chunk of 10 passes and one of 20 stops the transfer. A limit of 0 means none.
        if (t->request->max_body_bytes && t->response.body.size() + n > t->request->max_body_bytes) {
            t->too_large = true;
            return 0;
        }
        std::span<const std::uint8_t> chunk(reinterpret_cast<const std::uint8_t*>(data), n);
        t->response.body.insert(t->response.body.end(), chunk.begin(), chunk.end());
        // The chunk views libcurl's own buffer, so a handler must copy whatever it wants to keep.
        if (t->handlers->on_chunk) t->handlers->on_chunk(chunk);
    } catch (...) {
        // Never let an exception cross libcurl's C frames.
        t->callback_failed = true;
        return 0;
    }
    return n;
}

// Closing the till stops the runtime: the transfer gives up instead of
// keeping the process alive until a slow server is done.
int on_progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A non-zero value makes libcurl abort. No Transfer flag is set, so http_get reports this
    // through its general error branch.
    return framework::Runtime::job_stop_requested() ? 1 : 0;
}

}  // namespace

// Maps a status code to a fixed text, whatever reason the server sent. Codes not listed, such as
// 299 or 0, get the placeholder. The views refer to literals and stay valid.
std::string_view canonical_reason(long status) {
    switch (status) {
        case 100:
            return "Continue";
        case 101:
            return "Switching Protocols";
        case 102:
            return "Processing";
        case 103:
            return "Early Hints";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 203:
            return "Non Authoritative Information";
        case 204:
            return "No Content";
        case 205:
            return "Reset Content";
        case 206:
            return "Partial Content";
        case 207:
            return "Multi-Status";
        case 208:
            return "Already Reported";
        case 226:
            return "IM Used";
        case 300:
            return "Multiple Choices";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 305:
            return "Use Proxy";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 402:
            return "Payment Required";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 406:
            return "Not Acceptable";
        case 407:
            return "Proxy Authentication Required";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 411:
            return "Length Required";
        case 412:
            return "Precondition Failed";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 416:
            return "Range Not Satisfiable";
        case 417:
            return "Expectation Failed";
        case 418:
            return "I'm a teapot";
        case 421:
            return "Misdirected Request";
        case 422:
            return "Unprocessable Entity";
        case 423:
            return "Locked";
        case 424:
            return "Failed Dependency";
        case 426:
            return "Upgrade Required";
        case 428:
            return "Precondition Required";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 451:
            return "Unavailable For Legal Reasons";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 505:
            return "HTTP Version Not Supported";
        case 506:
            return "Variant Also Negotiates";
        case 507:
            return "Insufficient Storage";
        case 508:
            return "Loop Detected";
        case 510:
            return "Not Extended";
        case 511:
            return "Network Authentication Required";
        default:
            return "<unknown status code>";
    }
}

// Accepts plain decimal digits with optional blanks around them. "", "+5" and "12, 12" give
// nullopt, so a doubtful length counts as unknown and not as 0.
std::optional<std::uint64_t> parse_content_length(std::string_view value) {
    for (char ch : value) {
        auto c = static_cast<unsigned char>(ch);
        // Runs before the trimming, so a control or non-ASCII character anywhere rejects the
        // value.
        if (c != '\t' && (c < 0x20 || c > 0x7E)) return std::nullopt;
    }
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (value.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        auto d = static_cast<std::uint64_t>(c - '0');
        // Tests for overflow before multiplying. With n = 1844674407370955161, a next digit of 5
        // gives exactly UINT64_MAX and passes; for 6 the bound drops to 1844674407370955160 and
        // the value is refused.
        if (n > (UINT64_MAX - d) / 10) return std::nullopt;
        n = n * 10 + d;
    }
    return n;
}

// The first match wins if a header is repeated. The pointer leads into `headers` and is valid only
// while that vector is unchanged; null when the name is absent.
const std::string* find_header(const std::vector<HttpHeader>& headers, std::string_view name) {
    for (const auto& h : headers)
        if (iequals(h.name, name)) return &h.value;
    return nullptr;
}

Result<HttpResponse> http_get(const HttpRequest& request, const HttpHandlers& handlers) {
    if (!framework::curl_lib()) return err("the HTTP client could not be started: " + framework::curl_lib().error());
    std::unique_ptr<CURL, CurlDeleter> curl(libcurl().curl_easy_init());
    if (!curl) return err("the HTTP client could not be started");

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    for (const auto& h : request.headers) {
        std::string line = h.name + ": " + h.value;
        curl_slist* next = libcurl().curl_slist_append(headers.get(), line.c_str());
        if (!next) return err("the HTTP client ran out of memory");
        (void)headers.release();
        headers.reset(next);
    }

    Transfer transfer;
    transfer.request = &request;
    transfer.handlers = &handlers;
    char error_text[CURL_ERROR_SIZE] = {0};
    CURL* c = curl.get();
    libcurl().curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    libcurl().curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    libcurl().curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    libcurl().curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    libcurl().curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    libcurl().curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    libcurl().curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    libcurl().curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    libcurl().curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, framework::open_close_on_exec_socket);
    // A transfer that crawls is given up; the caller's limits also end one
    // that is merely slow for its size.
    libcurl().curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    libcurl().curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, request.low_speed.bytes_per_second);
    libcurl().curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.low_speed.time.count()));
    if (request.time_limit.count() > 0)
        libcurl().curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.time_limit.count()));
    if (request.max_body_bytes)
        libcurl().curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes));
    libcurl().curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
    libcurl().curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    libcurl().curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    libcurl().curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    libcurl().curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    libcurl().curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    libcurl().curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    CURLcode rc = libcurl().curl_easy_perform(c);
    if (transfer.callback_failed) return err("the HTTP response could not be handled");
    if (transfer.too_large || rc == CURLE_FILESIZE_EXCEEDED)
        return err("the response is larger than " + std::to_string(request.max_body_bytes) + " bytes");
    if (transfer.too_slow) return err("the transfer was stopped: it took longer than its size allows");
    if (rc == CURLE_WRITE_ERROR && transfer.stopped) {
        transfer.response.body.clear();
        return std::move(transfer.response);
    }
    if (rc != CURLE_OK) {
        std::string why = error_text[0] ? error_text : libcurl().curl_easy_strerror(rc);
        return err(std::move(why));
    }
    long code = 0;
    if (libcurl().curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code != 0)
        transfer.response.head.status = code;
    transfer.deliver_head();
    if (transfer.stopped) transfer.response.body.clear();
    return std::move(transfer.response);
}

}  // namespace caisse::updater
