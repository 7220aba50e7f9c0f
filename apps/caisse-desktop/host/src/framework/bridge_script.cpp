/*
 * Builds the two JavaScript halves of the page-to-host bridge and the random key that one of them
 * carries. A page call becomes a "caisse-bridge-call" DOM event, which the bridge world's script
 * posts to the host together with the key. The host's answer returns as a "caisse-bridge-reply"
 * event, matched to its promise by the number at the front of the text.
 */
#include <sodium.h>

#include <string>

#include "framework/app.hpp"
#include "framework/json.hpp"
#include "framework/message_gate.hpp"

namespace caisse::framework {

namespace {
// A dumped JSON string is quoted and escaped, so quotes or backslashes in the value cannot end the
// literal in the script.
std::string js_string(const std::string& s) { return Json(s).dump(); }
}  // namespace

const std::string& bridge_run_key() {
    // A function-local static is initialised once, even when threads race, so callers share one
    // key and the returned reference stays valid.
    static const std::string key = [] {
        unsigned char bytes[32];
        randombytes_buf(bytes, sizeof bytes);
        // 32 bytes give 64 hex digits, plus one place for the terminating zero.
        char hex[65];
        sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
        // Wipes the raw bytes from the stack; the hex form stays in the static string.
        sodium_memzero(bytes, sizeof bytes);
        return std::string(hex);
    }();
    return key;
}

// Text of up to kCallPart UTF-16 units goes as one message; with a limit of 10, 25 units go as 10,
// 10 and 5, or 9 first if the cut would split a surrogate pair. The limit must exceed 1, or such a
// pair would yield empty parts forever. The next part is sent only if the reply equals ACK
// character for character; any other reply ends the call and becomes its answer. Without a handler
// the call is answered with an error, so the page's promise does not stay pending.
std::string bridge_world_script(const std::string& key) {
    // Runs in the bridge's own script world of the top frame only: the message
    // handler exists in no other world, so neither the page's frames nor any
    // other script can post to the host. The page's calls reach it as DOM
    // events carrying text; the key never enters the page's world.
    return R"JS((function () {
  var KEY = )JS" +
           js_string(key) + R"JS(;
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.caisse;
  // A long call goes in parts, each sent once the host has taken the one
  // before: the engine hands the host a message whole, on its main thread.
  var PART = )JS" +
           std::to_string(kCallPart) +
           R"JS(;
  var ACK = '{"ok":true,"value":null}';
  var seq = 0;
  function send(text) {
    if (text.length <= PART) return handler.postMessage({ key: KEY, call: text });
    var id = ++seq, at = 0;
    function next() {
      var end = Math.min(at + PART, text.length);
      var c = text.charCodeAt(end - 1);
      if (end < text.length && c >= 0xd800 && c <= 0xdbff) end--;  // keep a surrogate pair whole
      var part = text.slice(at, end);
      at = end;
      var last = at >= text.length;
      return handler.postMessage({ key: KEY, id: id, part: part, last: last }).then(function (reply) {
        return last || reply !== ACK ? reply : next();
      });
    }
    return next();
  }
  function answer(id, text) {
    document.dispatchEvent(new CustomEvent("caisse-bridge-reply", { detail: id + " " + text }));
  }
  document.addEventListener("caisse-bridge-call", function (e) {
    var d = e.detail;
    if (typeof d !== "string") return;
    var space = d.indexOf(" ");
    if (space < 1) return;
    var id = d.slice(0, space);
    if (!handler) return answer(id, JSON.stringify({ ok: false, error: "bridge unavailable" }));
    send(d.slice(space + 1)).then(function (text) {
      answer(id, typeof text === "string" ? text : "null");
    }, function (error) {
      answer(id, JSON.stringify({ ok: false, error: String(error) }));
    });
  });
})();
)JS";
}

// post stores the promise before dispatching, because dispatchEvent runs listeners synchronously
// and a reply may arrive before it returns. The reply `7 {"ok":true,"value":5}` resolves call 7
// with 5; unreadable text rejects with "bridge error", and an unknown number is ignored. __deliver
// walks a copy of the listener set, so listeners may unsubscribe while it runs, and rethrows their
// errors from a timer so the remaining ones still get the event. The check at the top keeps a
// second run in the same page from replacing the pending calls and listeners.
std::string bridge_script() {
    // The page's side: calls travel as JSON text, encoded here once, which the
    // engine carries far faster than a structured value of the same size.
    return R"JS((function () {
  if (window.__CAISSE_SHELL__) return;
  var pending = new Map();
  var seq = 0;
  document.addEventListener("caisse-bridge-reply", function (e) {
    var d = e.detail;
    if (typeof d !== "string") return;
    var space = d.indexOf(" ");
    var id = Number(d.slice(0, space));
    var p = pending.get(id);
    if (!p) return;
    pending.delete(id);
    var r = null;
    try { r = JSON.parse(d.slice(space + 1)); } catch (err) {}
    if (r && r.ok === true) p.resolve(r.value === undefined ? null : r.value);
    else p.reject(r && typeof r.error === "string" ? r.error : "bridge error");
  });
  function post(cmd, args) {
    var text = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    var id = ++seq;
    return new Promise(function (resolve, reject) {
      pending.set(id, { resolve: resolve, reject: reject });
      document.dispatchEvent(new CustomEvent("caisse-bridge-call", { detail: id + " " + text }));
    });
  }
  var listeners = new Map();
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
