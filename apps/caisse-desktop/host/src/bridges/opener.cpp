#include "bridges/opener.hpp"

#include "bridges/shell.hpp"
#include "framework/args.hpp"

namespace caisse::bridges {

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

void OpenerBridge::handle(framework::BridgeCall call) {
    const std::string command = "opener." + call.operation;
    framework::ArgReader args(command, call.args);
    if (const Json* with = args.find("with"); with && !with->is_null()) {
        return call.respond.reject(args.error("with", "only the default application can be used"));
    }

    if (call.operation == "open_url") {
        auto url = args.string("url");
        if (!url) return call.respond.reject(url.error());
        auto parsed = check_url(call.scopes, *url);
        if (!parsed) return call.respond.reject(parsed.error());
        if (!is_external_scheme(parsed->scheme) || (parsed->hierarchical && parsed->authority.empty())) {
            return call.respond.reject("forbidden url: " + *url);
        }
        return launcher_->open_uri(parsed->href, call.respond);
    }

    if (call.operation == "open_path" || call.operation == "reveal_item_in_dir") {
        auto raw = args.string("path");
        if (!raw) return call.respond.reject(raw.error());
        auto path = check_path(call.scopes, *raw, vars_());
        if (!path) return call.respond.reject(path.error());
        if (call.operation == "open_path") return launcher_->open_uri(file_uri(*path), call.respond);
        return launcher_->show_item(*path, call.respond);
    }

    call.respond.reject("unknown operation " + command);
}

}  // namespace caisse::bridges
