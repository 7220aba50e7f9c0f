#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "framework/app_config.hpp"

namespace caisse::framework {

// Test builds only. When WebKitWebDriver started the process (it sets
// WEBKIT_INSPECTOR_SERVER), lets it drive the context's views: a session
// names the application and gets the view `main_view` gives as its first
// window. Returns whether automation is on, so new views are created as
// controlled by it.
bool allow_automation(WebKitWebContext* context, const AppIdentity& identity,
                      std::function<WebKitWebView*()> main_view);

}  // namespace caisse::framework
