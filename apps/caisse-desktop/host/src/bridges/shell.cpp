#include "bridges/shell.hpp"

#include "bridges/scope.hpp"
#include "framework/args.hpp"

namespace caisse::bridges {

bool is_external_scheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

std::string ShellBridge::page_script() const {
    // Plain clicks on links that ask for a new window; the opener's script
    // takes modified clicks and links aimed by a <base> element.
    return R"JS(
(function () {
  var shell = window.__CAISSE_SHELL__;
  if (!shell) return;
  var external = /^(https?:\/\/|mailto:|tel:)/i;
  document.addEventListener("click", function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.ctrlKey || e.shiftKey || e.metaKey || e.altKey) return;
    var a = e.target && e.target.closest ? e.target.closest("a[href]") : null;
    if (!a || a.getAttribute("target") !== "_blank" || !external.test(a.href)) return;
    e.preventDefault();
    shell.invoke("shell.open", { url: a.href }).catch(function (err) { console.warn("shell: open failed", err); });
  });
})();
)JS";
}

void ShellBridge::handle(framework::BridgeCall call) {
    if (call.operation != "open") return call.respond.reject("unknown operation shell." + call.operation);
    framework::ArgReader args("shell.open", call.args);
    auto url = args.string("url");
    if (!url) return call.respond.reject(url.error());
    // The grant has no scope; local files, custom protocol handlers and the
    // like stay out all the same.
    auto parsed = parse_url(*url);
    if (!parsed || !is_external_scheme(parsed->scheme) || (parsed->hierarchical && parsed->authority.empty())) {
        return call.respond.reject("forbidden url: " + *url);
    }
    launcher_->open_uri(parsed->href, call.respond);
}

}  // namespace caisse::bridges
