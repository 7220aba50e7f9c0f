#pragma once

#include <string>
#include <vector>

#include "framework/semver.hpp"
#include "framework/window_host.hpp"

namespace caisse::framework {

// Who the application is: names its folders and answers automation sessions.
struct AppIdentity {
    std::string product_name;
    std::string version_text;
    SemVer version;
    std::string identifier;
};

// What the framework takes from the application.
struct AppConfig {
    AppIdentity identity;
    std::string content_security_policy;  // applied to every page served from the embedded files
    std::vector<WebviewWindowOptions> start_windows;
};

}  // namespace caisse::framework
