/*
 * Makes HTTP requests for a page through libcurl, in steps linked by resource ids. "fetch"
 * validates the arguments and stores a Request without touching the network; "send" runs it on the
 * runtime's pool and replaces it with a stored Body, which "read_body" or "cancel_body" then takes
 * out. "cancel" raises a flag that the running transfer polls. A Request is sent at most once, and
 * perform() follows redirects itself so that each target passes the same scope check as the first
 * URL.
 */
#include "bridges/http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <optional>
#include <utility>

#include "bridges/scope.hpp"
#include "bridges/support.hpp"
#include "framework/args.hpp"
#include "framework/curl_socket.hpp"

namespace caisse::bridges {

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

constexpr long kDefaultConnectTimeoutMs = 30000;
constexpr std::int64_t kDefaultRedirections = 10;
// A transfer that moves nothing for this long is given up.
constexpr long kStallSeconds = 60;

// Shared by the resource table and the send job. Once it is stored only the two atomic flags
// change; perform() works on copies of the rest.
struct Request {
    std::string method;
    ParsedUrl url;
    Headers headers;
    std::optional<std::vector<std::uint8_t>> body;
    long connect_timeout_ms = kDefaultConnectTimeoutMs;
    std::int64_t max_redirections = kDefaultRedirections;
    std::vector<framework::Scope> scopes;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> sent{false};
};

struct Body {
    std::vector<std::uint8_t> bytes;
};

// `url` is the address that finally answered, which differs from the requested one after a
// redirect.
struct Response {
    long status = 0;
    std::string status_text;
    std::string url;
    Headers headers;
    std::vector<std::uint8_t> body;
};

// What the curl callbacks fill in through their user pointer. Each hop gets a new one, so the body
// and headers of a redirect are dropped.
struct Transfer {
    const std::atomic<bool>* cancelled = nullptr;
    std::vector<std::uint8_t> body;
    Headers headers;
    std::string status_text;
    // Tells our own size stop apart from other write errors, which curl reports with the same
    // code.
    bool too_large = false;
};

struct CurlFree {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // Checked before the insert, so the stored body never exceeds kMaxBody. Returning 0 for a
    // non-empty piece makes curl abort the transfer.
    if (t->body.size() + n > HttpBridge::kMaxBody) {
        t->too_large = true;
        return 0;
    }
    t->body.insert(t->body.end(), data, data + n);
    return n;
}

std::string trim(std::string s) {
    const auto not_space = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), not_space));
    // base() of the reverse iterator points just past the last non-space character, which is where
    // the cut starts.
    s.erase(std::find_if(s.rbegin(), s.rend(), not_space).base(), s.end());
    return s;
}

// curl calls this once per header line, status line included. The blank line that ends the head
// matches neither branch. Returning anything but n would fail the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    std::string line = trim(std::string(data, n));
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line (after "100 Continue"): only the last one counts.
        t->headers.clear();
        // "HTTP/1.1 404 Not Found" gives "Not Found", the text after the second space. "HTTP/2
        // 200" has no second space and so no text.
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
    // A non-zero return makes curl stop. curl also calls this while no data moves, so a cancel
    // takes effect on a silent connection too.
    return static_cast<Transfer*>(user)->cancelled->load() || framework::Runtime::job_stop_requested() ? 1 : 0;
}

bool valid_header(const std::string& name, const std::string& value) {
    if (name.empty()) return false;
    const bool token = std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) ||
               std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
    });
    // A CR or LF would begin a new header line and a NUL would cut the C string handed to curl.
    // The explicit length 3 keeps the NUL in the search set.
    return token && value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

// Header names ignore case. Comparing sizes first also keeps std::equal from running past the end
// of `b`.
bool same_name(const std::string& a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Several pool threads may arrive together; call_once lets one initialise curl while the others
// wait.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Each pass of the loop is one hop with its own handle, header list and Transfer. A redirect
// changes the local copies of url, method, body and headers and goes round again; anything else
// returns a response or an error.
Result<Response> perform(Request& r) {
    global_init();
    ParsedUrl url = r.url;
    std::string method = r.method;
    auto body = r.body;
    Headers headers = r.headers;
    // `hop` counts the redirects already followed. With max_redirections 2, hops 0 and 1 may
    // follow one; a third redirect is returned to the page as an ordinary response.
    for (std::int64_t hop = 0;; ++hop) {
        std::unique_ptr<CURL, CurlFree> h(curl_easy_init());
        if (!h) return err("cannot start a request");
        std::unique_ptr<curl_slist, SlistFree> list;
        for (const auto& [k, v] : headers) {
            // curl takes "Name:" without a value as an order to remove that header; "Name;" is its
            // form for sending one with no value.
            const std::string line = v.empty() ? k + ";" : k + ": " + v;
            // On failure the old list is untouched and still owned. On success the new head
            // includes the old nodes, so ownership is released before the reset, which would
            // otherwise free them.
            curl_slist* grown = curl_slist_append(list.get(), line.c_str());
            if (!grown) return err("out of memory");
            (void)list.release();
            list.reset(grown);
        }
        Transfer t;
        t.cancelled = &r.cancelled;
        char error_text[CURL_ERROR_SIZE] = {0};
        CURL* c = h.get();
        curl_easy_setopt(c, CURLOPT_URL, url.href.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);  // each hop is checked against the scope here
        // Transfers run on pool threads, where curl must not use signals for its timeouts.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, framework::open_close_on_exec_socket);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, r.connect_timeout_ms);
        // Together with the next option this ends a transfer that stays below 1 byte per second
        // for 60 seconds. No total time is set, so a long download that keeps moving may continue.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
        curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
        // curl calls on_progress only when this is 0, so cancelling depends on it.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        if (method == "HEAD") {
            // Tells curl to expect no body. With only the method name changed, it would wait for
            // bytes a HEAD answer never has.
            curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        } else if (method != "GET" || body) {
            // Setting a body below turns the request into a POST, so a GET with a body needs its
            // method named here.
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        if (body) {
            // The explicit size lets the body contain zero bytes, at which curl would otherwise
            // stop counting.
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
            // curl keeps this pointer without copying the data, so `body` must stay unchanged
            // until the transfer ends.
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
        }
        if (list) curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());

        if (r.cancelled.load()) return err("request cancelled");
        const CURLcode code = curl_easy_perform(c);
        // A cancel and an oversized body both make curl return an error as well, so they are
        // tested before `code` to give the page the precise reason.
        if (r.cancelled.load()) return err("request cancelled");
        if (t.too_large) return err("response body too large");
        if (code != CURLE_OK) return err(std::string(error_text[0] ? error_text : curl_easy_strerror(code)));

        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        char* location = nullptr;
        // curl gives the absolute address it would have followed, or null if there is none. The
        // string belongs to the handle and is gone on the next pass.
        curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
        const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (redirect && location && hop < r.max_redirections) {
            auto next = check_url(r.scopes, location);
            if (!next) return err(next.error());
            // A POST answered with 302 goes on as a GET without its body, while a PUT answered
            // with 302 stays a PUT with its body. 307 and 308 repeat method and body as they were.
            if ((status == 303 && method != "HEAD") || ((status == 301 || status == 302) && method == "POST")) {
                method = "GET";
                body.reset();
            }
            // Going from https to http on the same host counts as another origin. The headers stay
            // removed for the rest of the chain, even if it leads back.
            if (next->authority != url.authority || next->scheme != url.scheme) {
                // Credentials meant for one origin never travel to another.
                std::erase_if(headers, [](const auto& kv) {
                    return same_name(kv.first, "authorization") || same_name(kv.first, "cookie");
                });
            }
            url = std::move(*next);
            continue;
        }
        // A 404 or 500 ends up here too: only a failed transfer or a refused redirect is an error.
        Response out;
        out.status = status;
        out.status_text = std::move(t.status_text);
        out.url = url.href;
        out.headers = std::move(t.headers);
        out.body = std::move(t.body);
        return out;
    }
}

// Checks everything before a Request is stored, and the first problem found is the one reported.
Result<std::shared_ptr<Request>> read_request(const framework::BridgeCall& call) {
    framework::ArgReader args("http.fetch", call.args);
    auto url = args.string("url");
    if (!url) return err(url.error());
    auto parsed = check_url(call.scopes, *url);
    if (!parsed) return err(parsed.error());
    // The scopes alone may admit other schemes. For redirects the protocol option in perform()
    // sets the same limit.
    if (parsed->scheme != "http" && parsed->scheme != "https") return err("forbidden url: " + *url);

    auto r = std::make_shared<Request>();
    r->url = std::move(*parsed);
    // Copied because redirects are checked later, on the pool, after this call has ended.
    r->scopes = call.scopes;
    r->method = "GET";
    if (const Json* m = args.find("method"); m && !m->is_null()) {
        if (!m->is_string()) return err(args.error("method", "expected a string"));
        std::string method = m->get<std::string>();
        if (method.empty() ||
            !std::all_of(method.begin(), method.end(), [](unsigned char c) { return std::isalpha(c); }))
            return err(args.error("method", "not an HTTP method"));
        // perform() compares with upper-case names, so "head" must become "HEAD" to be handled as
        // one.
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
    // The outer result carries a type error, the inner optional an absent value, which keeps the
    // default.
    if (*timeout) {
        // curl reads 0 as its own default timeout, so 0 is refused along with negative values.
        // Longer waits are cut to 600000 ms.
        if (**timeout <= 0) return err(args.error("connectTimeout", "must be positive"));
        r->connect_timeout_ms = static_cast<long>(std::min<std::int64_t>(**timeout, 600000));
    }
    auto redirections = args.optional_integer("maxRedirections");
    if (!redirections) return err(redirections.error());
    // Out-of-range values are adjusted, not refused: -1 becomes 0 and 100 becomes 20. With 0 the
    // page receives the redirect itself.
    if (*redirections) r->max_redirections = std::clamp<std::int64_t>(**redirections, 0, 20);
    return r;
}

// A list of pairs keeps the order and repeated names such as Set-Cookie, which an object would
// merge.
Json headers_json(const Headers& headers) {
    Json out = Json::array();
    for (const auto& [k, v] : headers) out.push_back(Json::array({k, v}));
    return out;
}

}  // namespace

HttpBridge::HttpBridge(framework::Runtime& runtime, std::shared_ptr<ResourceTable> resources)
    : runtime_(runtime), resources_(std::move(resources)) {}

void HttpBridge::handle(framework::BridgeCall call) {
    const std::string command = command_name("http", call);
    const std::string& op = call.operation;
    const std::string& owner = call.window_label;

    // The only operation without a resource id, so it is handled before the id is read.
    if (op == "fetch") {
        auto request = read_request(call);
        if (!request) return call.respond.reject(request.error());
        return call.respond.resolve(resources_->add(owner, std::move(*request)));
    }

    framework::ArgReader args(command, call.args);
    auto rid = args.integer("rid");
    if (!rid) return call.respond.reject(rid.error());
    const std::string unknown = "unknown resource id " + std::to_string(*rid);

    if (op == "send") {
        auto request = resources_->get<Request>(*rid, owner);
        if (!request) return call.respond.reject(unknown);
        // The exchange tests and sets in one step, so of two sends for one id only one starts a
        // transfer.
        if (request->sent.exchange(true)) return call.respond.reject("request already sent");
        auto job = [request, rid = *rid, owner, table = resources_]() -> Result<Json> {
            auto response = perform(*request);
            // The entry stays during the transfer so that cancel can find it, and goes afterwards
            // whether the request succeeded or failed. The job's own pointer keeps the Request
            // alive.
            table->close(rid, owner);
            if (!response) return err(std::move(response).error());
            auto body = std::make_shared<Body>(Body{std::move(response->body)});
            return Json{{"status", response->status},
                        {"statusText", response->status_text},
                        {"url", response->url},
                        {"headers", headers_json(response->headers)},
                        {"rid", table->add(owner, std::move(body))}};
        };
        return answer_on_pool(runtime_, call.respond, std::move(job));
    }
    if (op == "cancel") {
        auto request = resources_->get<Request>(*rid, owner);
        if (!request) return call.respond.reject(unknown);
        request->cancelled = true;
        // Before a send there is no job to close the entry, so it is closed here. The flag is set
        // first: a send that slips in between still sees it in perform() and answers "request
        // cancelled".
        if (!request->sent.load()) resources_->close(*rid, owner);
        return call.respond.resolve(nullptr);
    }
    if (op == "read_body") {
        auto body = resources_->get<Body>(*rid, owner);
        if (!body) return call.respond.reject(unknown);
        // Closing at once means a body can be read only once; the job's pointer holds the bytes
        // until they are encoded.
        resources_->close(*rid, owner);
        auto job = [body]() -> Result<Json> { return Json(base64_encode(body->bytes)); };
        return answer_on_pool(runtime_, call.respond, std::move(job));
    }
    if (op == "cancel_body") {
        // Looked up as a Body first, so an id with no such entry is reported and not silently
        // accepted.
        if (!resources_->get<Body>(*rid, owner)) return call.respond.reject(unknown);
        resources_->close(*rid, owner);
        return call.respond.resolve(nullptr);
    }
    call.respond.reject("unknown operation " + command);
}

}  // namespace caisse::bridges
