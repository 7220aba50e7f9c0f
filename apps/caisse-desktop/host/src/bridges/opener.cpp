/*
 * Checks a page's request against the call's scopes, then passes the address or path to the
 * launcher, which answers later through a copy of the responder. The injected page script feeds
 * the same route: it catches certain link clicks and invokes open_url, so those addresses meet the
 * same checks as direct calls.
 */
#include "bridges/opener.hpp"

#include "bridges/shell.hpp"
#include "bridges/support.hpp"
#include "framework/args.hpp"

namespace caisse::bridges {

// Does nothing on a page without the shell object. It acts only on primary-button clicks that no
// earlier handler prevented, and cancels the default action so the link is not also followed by
// the web view.
std::string OpenerBridge::page_script() const {
    return R"JS(
(function () {
  var shell = window.__CAISSE_SHELL__;
  if (!shell) return;
  var external = /^(https?:\/\/|mailto:|tel:)/i;
  document.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0) return;
    var a = e.target && e.target.closest ? e.target.closest("a[href]") : null;
    if (!a || !external.test(a.href)) return;
    var modified = e.ctrlKey || e.shiftKey || e.metaKey;
    var base = document.querySelector("base[target]");
    var fromBase = !a.hasAttribute("target") && base && base.getAttribute("target") === "_blank";
    if (!modified && !fromBase) return;
    e.preventDefault();
    shell.invoke("opener.open_url", { url: a.href }).catch(function (err) { console.warn("opener: open failed", err); });
  });
})();
)JS";
}

namespace {

// Refers to the call and to the bridge's members, so it must not outlive handle; what has to last
// longer, such as the responder, is copied out of it.
struct OpenerCall {
    framework::BridgeCall& call;
    framework::ArgReader args;
    Launcher& launcher;
    const std::function<PathVars()>& vars;

    void reject(std::string error) const { call.respond.reject(std::move(error)); }
};

// The operations on a path, which must match the call's scopes.
using OnPath = void (*)(OpenerCall&, const std::filesystem::path& path);
std::function<void(OpenerCall&)> on_path(OnPath run) {
    return [run](OpenerCall& c) {
        auto raw = c.args.string("path");
        if (!raw) return c.reject(raw.error());
        // The operation receives the path check_path returned, not the raw argument. The path
        // variables are fetched anew for each call.
        auto path = check_path(c.call.scopes, *raw, c.vars());
        if (!path) return c.reject(path.error());
        run(c, *path);
    };
}

const OperationTable<OpenerCall> kOperations = {
    {"open_url",
     [](OpenerCall& c) {
         auto url = c.args.string("url");
         if (!url) return c.reject(url.error());
         auto parsed = check_url(c.call.scopes, *url);
         if (!parsed) return c.reject(parsed.error());
         // A second condition after the scopes: a matching address is still refused if its scheme
         // is not external, or if it is hierarchical and names no authority.
         if (!is_external_scheme(parsed->scheme) || (parsed->hierarchical && parsed->authority.empty())) {
             return c.reject("forbidden url: " + *url);
         }
         c.launcher.open_uri(parsed->href, c.call.respond);
     }},
    {"open_path", on_path([](OpenerCall& c, const std::filesystem::path& path) {
         c.launcher.open_uri(file_uri(path), c.call.respond);
     })},
    {"reveal_item_in_dir",
     on_path([](OpenerCall& c, const std::filesystem::path& path) { c.launcher.show_item(path, c.call.respond); })},
};

}  // namespace

void OpenerBridge::handle(framework::BridgeCall call) {
    OpenerCall c{call, framework::ArgReader("opener." + call.operation, call.args), *launcher_, vars_};
    // Every operation opens with the system's default handler.
    if (const Json* with = c.args.find("with"); with && !with->is_null()) {
        return call.respond.reject(c.args.error("with", "only the default application can be used"));
    }
    run_operation(kOperations, "opener", call.operation, c, call.respond);
}

}  // namespace caisse::bridges
