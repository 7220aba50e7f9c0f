#include "framework/script_message.hpp"

#include <string>

#include "framework/app.hpp"

namespace caisse::framework {

namespace {

void unref_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
}

// The answer travels as JSON text, parsed by the bridge script: WebKit
// carries reply objects through unordered maps, and several answers have a
// fixed key order. The value is made in the message's own context, the one
// the engine serialises replies from; a context of our own crashes the
// engine's allocator after some tens of thousands of replies.
void reply_json(WebKitScriptMessageReply* reply, JSCContext* context, const Json& envelope) {
    const std::string text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

}  // namespace

Responder make_responder(WebKitScriptMessageReply* reply, JSCContext* context) {
    struct Pending {
        Pending(WebKitScriptMessageReply* r, JSCContext* c)
            : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
        Pending(const Pending&) = delete;
        Pending& operator=(const Pending&) = delete;
        // The last holder may be a worker: WebKit's objects are let go on the
        // main thread only.
        ~Pending() {
            if (g_main_context_is_owner(g_main_context_default())) {
                unref_reply(reply, context);
            } else {
                Application::post_main([r = reply, c = context] { unref_reply(r, c); });
            }
        }
        WebKitScriptMessageReply* reply;
        JSCContext* context;
    };
    auto pending = std::make_shared<Pending>(reply, context);
    return Responder(
        [pending](Json value) {
            Application::post_main([pending, value = std::move(value)] {
                reply_json(pending->reply, pending->context, Json{{"ok", true}, {"value", value}});
            });
        },
        [pending](std::string error) {
            Application::post_main([pending, error = std::move(error)] {
                reply_json(pending->reply, pending->context, Json{{"ok", false}, {"error", error}});
            });
        });
}

double number_property(JSCValue* object, const char* name) {
    JSCValue* v = jsc_value_object_get_property(object, name);
    const double n = v && jsc_value_is_number(v) ? jsc_value_to_double(v) : -1;
    if (v) g_object_unref(v);
    return n;
}

bool true_property(JSCValue* object, const char* name) {
    JSCValue* v = jsc_value_object_get_property(object, name);
    const bool yes = v && jsc_value_is_boolean(v) && jsc_value_to_boolean(v);
    if (v) g_object_unref(v);
    return yes;
}

}  // namespace caisse::framework
