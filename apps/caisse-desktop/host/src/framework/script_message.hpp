#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string_view>

#include "framework/command.hpp"

namespace caisse::framework {

// Reading a page's script message, and answering it.

// The answer to one message, from any thread; it reaches the page through
// the main thread.
Responder make_responder(WebKitScriptMessageReply* reply, JSCContext* context);

struct BytesUnref {
    void operator()(GBytes* b) const { g_bytes_unref(b); }
};
// A string property's UTF-8 text, converted once.
class StringProperty {
public:
    StringProperty(JSCValue* object, const char* name) {
        JSCValue* v = jsc_value_object_get_property(object, name);
        if (!v) return;
        if (jsc_value_is_string(v)) bytes_.reset(jsc_value_to_string_as_bytes(v));
        g_object_unref(v);
    }
    explicit operator bool() const { return bytes_ != nullptr; }
    std::string_view view() const {
        if (!bytes_) return {};
        gsize size = 0;
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes_.get(), &size));
        return {data, size};
    }

private:
    std::unique_ptr<GBytes, BytesUnref> bytes_;
};

// A number property, or -1 when absent or not a number.
double number_property(JSCValue* object, const char* name);
// True only for a boolean property that is true.
bool true_property(JSCValue* object, const char* name);

}  // namespace caisse::framework
