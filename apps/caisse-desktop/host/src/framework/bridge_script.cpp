#include <sodium.h>

#include <string>

#include "framework/app.hpp"
#include "framework/json.hpp"

namespace caisse::framework {

namespace {
std::string js_string(const std::string& s) { return Json(s).dump(); }
}  // namespace

const std::string& bridge_run_key() {
    static const std::string key = [] {
        unsigned char bytes[32];
        randombytes_buf(bytes, sizeof bytes);
        char hex[65];
        sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
        sodium_memzero(bytes, sizeof bytes);
        return std::string(hex);
    }();
    return key;
}

std::string bridge_script(const std::string& key) {
    // The key lives only in this closure: other frames and other origins never
    // see it, and the host refuses messages without it.
    return R"JS((function () {
  if (window.__CAISSE_SHELL__) return;
  var KEY = )JS" +
           js_string(key) + R"JS(;
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.caisse;
  var listeners = new Map();
  function post(cmd, args) {
    if (!handler) return Promise.reject("bridge unavailable");
    return handler.postMessage({ key: KEY, cmd: String(cmd), args: args === undefined ? {} : args }).then(function (text) {
      var r = typeof text === "string" ? JSON.parse(text) : null;
      if (r && r.ok === true) return r.value === undefined ? null : r.value;
      throw r && typeof r.error === "string" ? r.error : "bridge error";
    });
  }
  var shell = {
    invoke: function (cmd, args) {
      try { return post(cmd, args); } catch (e) { return Promise.reject(String(e)); }
    },
    // The host registers the listener first, so a window without the
    // grant is refused here rather than silently never hearing anything.
    listen: function (event, fn) {
      var name = String(event);
      return post("event.listen", { event: name }).then(function (id) {
        if (!listeners.has(name)) listeners.set(name, new Set());
        listeners.get(name).add(fn);
        var done = false;
        return function () {
          if (done) return;
          done = true;
          var set = listeners.get(name);
          if (set) set.delete(fn);
          post("event.unlisten", { event: name, eventId: id }).catch(function () {});
        };
      });
    }
  };
  Object.defineProperty(shell, "__deliver", {
    value: function (event, payload) {
      var set = listeners.get(event);
      if (!set) return;
      Array.from(set).forEach(function (fn) {
        try { fn(payload); } catch (e) { setTimeout(function () { throw e; }); }
      });
    }
  });
  Object.freeze(shell);
  Object.defineProperty(window, "__CAISSE_SHELL__", { value: shell, writable: false, configurable: false, enumerable: false });
})();
)JS";
}

}  // namespace caisse::framework
