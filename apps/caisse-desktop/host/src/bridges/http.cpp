/*
 * Runs a page's HTTP requests in separate steps linked by resource ids. A fetch call only checks
 * its arguments and stores a Request; send runs it on the blocking pool through perform, then
 * swaps the request's id for a new one that holds the response body, to be read or dropped once.
 * Each id is looked up together with the calling window's label. While a transfer runs, the pool
 * thread and later page calls share the Request, so its two flags are atomic. Redirects are
 * followed here, hop by hop, so that each target passes the scope check before anything is sent to
 * it.
 */
#include "bridges/http.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <optional>
#include <utility>

#include "bridges/scope.hpp"
#include "bridges/support.hpp"
#include "framework/args.hpp"
#include "framework/curl_lib.hpp"
#include "framework/curl_socket.hpp"

namespace caisse::bridges {

namespace {

using framework::libcurl;

using Headers = std::vector<std::pair<std::string, std::string>>;

constexpr long kDefaultConnectTimeoutMs = 30000;
constexpr std::int64_t kDefaultRedirections = 10;
// A transfer that moves nothing for this long is given up.
constexpr long kStallSeconds = 60;

// Everything a transfer needs, copied out of the bridge call, because the call is over by the time
// send is called with the id. The scopes are kept for judging redirect targets later.
struct Request {
    std::string method;
    ParsedUrl url;
    Headers headers;
    std::optional<std::vector<std::uint8_t>> body;
    long connect_timeout_ms = kDefaultConnectTimeoutMs;
    std::int64_t max_redirections = kDefaultRedirections;
    std::vector<framework::Scope> scopes;
    // Set by a cancel call while the pool thread may be inside libcurl, which polls it through
    // on_progress.
    std::atomic<bool> cancelled{false};
    // Goes from false to true once and is never reset, so a request cannot be sent twice.
    std::atomic<bool> sent{false};
};

// A type of its own, because the resource table tells handles apart by stored type: a request's id
// given to read_body is refused as unknown.
struct Body {
    std::vector<std::uint8_t> bytes;
};

struct Response {
    long status = 0;
    std::string status_text;
    std::string url;
    Headers headers;
    std::vector<std::uint8_t> body;
};

// What the libcurl callbacks gather during one hop. Each hop gets a fresh one, so the headers and
// body of a redirect answer do not leak into the final response.
struct Transfer {
    const std::atomic<bool>* cancelled = nullptr;
    std::vector<std::uint8_t> body;
    Headers headers;
    std::string status_text;
    bool too_large = false;
};

struct CurlFree {
    void operator()(CURL* h) const { libcurl().curl_easy_cleanup(h); }
};
struct SlistFree {
    void operator()(curl_slist* l) const { libcurl().curl_slist_free_all(l); }
};

// Returning a count other than n makes libcurl abort the transfer, and too_large then tells
// perform the real reason. The limit is tested before the insert, so the buffer never holds more
// than kMaxBody bytes (134217728).
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body.size() + n > HttpBridge::kMaxBody) {
        t->too_large = true;
        return 0;
    }
    t->body.insert(t->body.end(), data, data + n);
    return n;
}

std::string trim(std::string s) {
    // The parameter is unsigned char because isspace is undefined for negative values, which a
    // plain char gives for bytes above 0x7F.
    const auto not_space = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), not_space));
    s.erase(std::find_if(s.rbegin(), s.rend(), not_space).base(), s.end());
    return s;
}

// libcurl passes one whole header line per call, status line and final blank line included.
// Repeated names stay separate entries in the order received.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    std::string line = trim(std::string(data, n));
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line (after "100 Continue"): only the last one counts.
        t->headers.clear();
        // In "HTTP/1.1 404 Not Found" the spaces found are at 8 and 12, so the text is "Not
        // Found". "HTTP/2 200" has no second space and gives an empty text. The npos test matters
        // because npos + 1 would wrap to 0 and search from the start.
        const std::size_t code = line.find(' ');
        const std::size_t text = code == std::string::npos ? code : line.find(' ', code + 1);
        t->status_text = text == std::string::npos ? "" : line.substr(text + 1);
    } else if (auto colon = line.find(':'); colon != std::string::npos && colon > 0) {
        t->headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
    }
    return n;
}

// The page cancelled, or the till is closing.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A non-zero result makes libcurl stop the transfer with an error.
    return static_cast<Transfer*>(user)->cancelled->load() || framework::Runtime::job_stop_requested() ? 1 : 0;
}

// The name must be a non-empty HTTP token. CR or LF in a value would end the header line and let
// the rest pass as another header.
bool valid_header(const std::string& name, const std::string& value) {
    if (name.empty()) return false;
    const bool token = std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) ||
               std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    });
    // The explicit length 3 keeps the NUL in the search set; without it the literal would end
    // there.
    return token && value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

bool same_name(const std::string& a, std::string_view b) {
    // Sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Blocks until the exchange ends, so it belongs on the pool. It works on copies of the URL,
// method, body and headers because a redirect may change them; the Request itself stays as it was
// read.
Result<Response> perform(Request& r) {
    if (!framework::curl_lib()) return err("cannot start a request: " + framework::curl_lib().error());
    ParsedUrl url = r.url;
    std::string method = r.method;
    auto body = r.body;
    Headers headers = r.headers;
    for (std::int64_t hop = 0;; ++hop) {
        std::unique_ptr<CURL, CurlFree> h(libcurl().curl_easy_init());
        if (!h) return err("cannot start a request");
        std::unique_ptr<curl_slist, SlistFree> list;
        for (const auto& [k, v] : headers) {
            // libcurl reads "Name;" as a header with an empty value, whereas "Name:" with nothing
            // after it would remove the header.
            const std::string line = v.empty() ? k + ";" : k + ": " + v;
            // The append returns null on failure and leaves the old list intact, still owned by
            // `list`. On success it returns the head, usually the same pointer, so ownership is
            // released before the reset; otherwise the reset would free the list it is about to
            // keep.
            curl_slist* grown = libcurl().curl_slist_append(list.get(), line.c_str());
            if (!grown) return err("out of memory");
            (void)list.release();
            list.reset(grown);
        }
        Transfer t;
        t.cancelled = &r.cancelled;
        char error_text[CURL_ERROR_SIZE] = {0};
        CURL* c = h.get();
        libcurl().curl_easy_setopt(c, CURLOPT_URL, url.href.c_str());
        libcurl().curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        libcurl().curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // each hop is checked against the scope here
        // Transfers run on pool threads, where libcurl must not use signals for its timeouts.
        libcurl().curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        libcurl().curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, framework::open_close_on_exec_socket);
        libcurl().curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, r.connect_timeout_ms);
        libcurl().curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        libcurl().curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
        libcurl().curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
        libcurl().curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
        libcurl().curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
        libcurl().curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
        libcurl().curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
        libcurl().curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
        libcurl().curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
        libcurl().curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
        // The progress callback is only called when this option is off; without it a cancel would
        // go unnoticed until the transfer ended.
        libcurl().curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        if (method == "HEAD") {
            libcurl().curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        } else if (method != "GET" || body) {
            // Also set for a GET with a body, since POSTFIELDS below would otherwise turn the
            // request into a POST.
            libcurl().curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        if (body) {
            libcurl().curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
            // libcurl keeps this pointer without copying the bytes, so `body` must stay unchanged
            // until the transfer is over.
            libcurl().curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
        }
        if (list) libcurl().curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());

        if (r.cancelled.load()) return err("request cancelled");
        const CURLcode code = libcurl().curl_easy_perform(c);
        // Cancellation and the size limit both reach libcurl as aborted callbacks, so they are
        // tested before the generic code to give their own message. A cancel that lands just as
        // the transfer succeeds still drops the response.
        if (r.cancelled.load()) return err("request cancelled");
        if (t.too_large) return err("response body too large");
        if (code != CURLE_OK) return err(std::string(error_text[0] ? error_text : libcurl().curl_easy_strerror(code)));

        long status = 0;
        libcurl().curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        char* location = nullptr;
        // The target comes back as an absolute URL in memory owned by the handle, so it must be
        // used before `h` is destroyed at the end of this pass.
        libcurl().curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
        const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        // Past the limit, the redirect answer itself is returned, not an error. With 10, hops 0 to
        // 9 may redirect and an eleventh 3xx reaches the page; with 0 the first one does.
        if (redirect && location && hop < r.max_redirections) {
            auto next = check_url(r.scopes, location);
            if (!next) return err(next.error());
            // A POST answered with 301 or 302 goes on as a GET without body, as does any method
            // but HEAD after a 303. A PUT answered with 302, and anything answered with 307 or
            // 308, is repeated with its method and body.
            if ((status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST")) {
                method = "GET";
                body.reset();
            }
            // The authority includes a non-default port, so a change of port alone counts, as does
            // going from https to http on one host. Headers dropped here stay dropped for later
            // hops, even back to the first origin.
            if (next->authority != url.authority || next->scheme != url.scheme) {
                // Credentials meant for one origin never travel to another.
                std::erase_if(headers, [](const auto& kv) {
                    return same_name(kv.first, "authorization") || same_name(kv.first, "cookie");
                });
            }
            url = std::move(*next);
            continue;
        }
        Response out;
        out.status = status;
        out.status_text = std::move(t.status_text);
        out.url = url.href;
        out.headers = std::move(t.headers);
        out.body = std::move(t.body);
        return out;
    }
}

// Turns the call's arguments into a Request without touching the network. Missing or null options
// keep their defaults; a value of the wrong type is an error naming the argument.
Result<std::shared_ptr<Request>> read_request(const framework::BridgeCall& call) {
    framework::ArgReader args("http.fetch", call.args);
    auto url = args.string("url");
    if (!url) return err(url.error());
    auto parsed = check_url(call.scopes, *url);
    if (!parsed) return err(parsed.error());
    // The scope check also accepts schemes such as mailto: when a scope allows them, so the scheme
    // is tested separately.
    if (parsed->scheme != "http" && parsed->scheme != "https") return err("forbidden url: " + *url);

    auto r = std::make_shared<Request>();
    r->url = std::move(*parsed);
    r->scopes = call.scopes;
    r->method = "GET";
    if (const Json* m = args.find("method"); m && !m->is_null()) {
        if (!m->is_string()) return err(args.error("method", "expected a string"));
        std::string method = m->get<std::string>();
        if (method.empty() ||
            !std::all_of(method.begin(), method.end(), [](unsigned char c) { return std::isalpha(c); }))
            return err(args.error("method", "not an HTTP method"));
        // perform compares with "GET", "HEAD" and "POST" exactly, so "head" must become "HEAD"
        // here.
        std::transform(method.begin(), method.end(), method.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        r->method = std::move(method);
    }
    if (const Json* hs = args.find("headers"); hs && !hs->is_null()) {
        if (!hs->is_array()) return err(args.error("headers", "expected a list of [name, value] pairs"));
        for (const Json& pair : *hs) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
                return err(args.error("headers", "expected a list of [name, value] pairs"));
            std::string k = pair[0].get<std::string>(), v = pair[1].get<std::string>();
            if (!valid_header(k, v)) return err(args.error("headers", "invalid header " + k));
            r->headers.emplace_back(std::move(k), std::move(v));
        }
    }
    if (const Json* d = args.find("data"); d && !d->is_null()) {
        if (!d->is_string()) return err(args.error("data", "expected base64 text"));
        auto bytes = base64_decode(d->get<std::string>());
        if (!bytes) return err(args.error("data", bytes.error()));
        r->body = std::move(*bytes);
    }
    auto timeout = args.optional_integer("connectTimeout");
    if (!timeout) return err(timeout.error());
    // The outer result holds a type error and the inner optional says whether a value was given.
    // Zero and negative values are refused; 900000 is cut to 600000, ten minutes.
    if (*timeout) {
        if (**timeout <= 0) return err(args.error("connectTimeout", "must be positive"));
        r->connect_timeout_ms = static_cast<long>(std::min<std::int64_t>(**timeout, 600000));
    }
    auto redirections = args.optional_integer("maxRedirections");
    if (!redirections) return err(redirections.error());
    // Out-of-range values are moved to the nearest bound, not refused: -1 becomes 0 and 50 becomes
    // 20.
    if (*redirections) r->max_redirections = std::clamp<std::int64_t>(**redirections, 0, 20);
    return r;
}

Json headers_json(const Headers& headers) {
    Json out = Json::array();
    for (const auto& [k, v] : headers) out.push_back(Json::array({k, v}));
    return out;
}

}  // namespace

HttpBridge::HttpBridge(framework::Runtime& runtime, std::shared_ptr<ResourceTable> resources)
    : runtime_(runtime), resources_(std::move(resources)) {}

namespace {

// Borrows everything from the running handle call. A job sent to the pool must copy what it needs,
// as send does with the owner and the table.
struct HttpCall {
    framework::BridgeCall& call;
    framework::Runtime& runtime;
    const std::shared_ptr<ResourceTable>& resources;

    const std::string& owner() const { return call.window_label; }
    void reject(std::string error) const { call.respond.reject(std::move(error)); }
};

// The operations on a request or a body the page holds by its resource id.
using OnResource = void (*)(HttpCall&, std::int64_t rid, const std::string& unknown);
// Wraps an operation so that the id is read, and its error answered, in one place. The ready-made
// message lets each operation refuse an id in the same words.
std::function<void(HttpCall&)> on_resource(OnResource run) {
    return [run](HttpCall& c) {
        framework::ArgReader args(command_name("http", c.call), c.call.args);
        auto rid = args.integer("rid");
        if (!rid) return c.reject(rid.error());
        run(c, *rid, "unknown resource id " + std::to_string(*rid));
    };
}

void send(HttpCall& c, std::int64_t rid, const std::string& unknown) {
    auto request = c.resources->get<Request>(rid, c.owner());
    if (!request) return c.reject(unknown);
    // The exchange is atomic, so of two competing sends exactly one sees false and goes on.
    if (request->sent.exchange(true)) return c.reject("request already sent");
    auto job = [request, rid, owner = c.owner(), table = c.resources]() -> Result<Json> {
        auto response = perform(*request);
        // The id stays open during the transfer so that cancel can find the request, and is closed
        // on success and failure alike. The job's own shared_ptr keeps the request alive.
        table->close(rid, owner);
        if (!response) return err(std::move(response).error());
        auto body = std::make_shared<Body>(Body{std::move(response->body)});
        return Json{{"status", response->status},
                    {"statusText", response->status_text},
                    {"url", response->url},
                    {"headers", headers_json(response->headers)},
                    {"rid", table->add(owner, std::move(body))}};
    };
    answer_on_pool(c.runtime, c.call.respond, std::move(job));
}

void cancel(HttpCall& c, std::int64_t rid, const std::string& unknown) {
    auto request = c.resources->get<Request>(rid, c.owner());
    if (!request) return c.reject(unknown);
    request->cancelled = true;
    // An unsent request has no job to close its id, so it is closed here. For a sent one, the job
    // does it.
    if (!request->sent.load()) c.resources->close(rid, c.owner());
    c.call.respond.resolve(nullptr);
}

void read_body(HttpCall& c, std::int64_t rid, const std::string& unknown) {
    auto body = c.resources->get<Body>(rid, c.owner());
    if (!body) return c.reject(unknown);
    // Closed before encoding starts, so a second read is refused at once; the bytes live on in the
    // job's pointer. Encoding runs on the pool because a body at the limit yields about 171 MiB of
    // text.
    c.resources->close(rid, c.owner());
    auto job = [body]() -> Result<Json> { return Json(base64_encode(body->bytes)); };
    answer_on_pool(c.runtime, c.call.respond, std::move(job));
}

void cancel_body(HttpCall& c, std::int64_t rid, const std::string& unknown) {
    // The typed lookup keeps this from closing a request's id, or another window's.
    if (!c.resources->get<Body>(rid, c.owner())) return c.reject(unknown);
    c.resources->close(rid, c.owner());
    c.call.respond.resolve(nullptr);
}

const OperationTable<HttpCall> kOperations = {
    {"fetch",
     [](HttpCall& c) {
         auto request = read_request(c.call);
         if (!request) return c.reject(request.error());
         c.call.respond.resolve(c.resources->add(c.owner(), std::move(*request)));
     }},
    {"send", on_resource(send)},
    {"cancel", on_resource(cancel)},
    {"read_body", on_resource(read_body)},
    {"cancel_body", on_resource(cancel_body)},
};

}  // namespace

void HttpBridge::handle(framework::BridgeCall call) {
    // `c` refers to the local `call`, so it must not be kept after this function returns.
    HttpCall c{call, runtime_, resources_};
    run_operation(kOperations, "http", call.operation, c, call.respond);
}

}  // namespace caisse::bridges
