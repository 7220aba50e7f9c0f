/*
 * Assembles the host's one configuration from literals and build settings, and cuts from it the
 * part that the framework runs on. build_host_config checks the version first, then fills in the
 * identity, the start window, the page's content policy and the updater settings; framework_config
 * copies out the identity, policy and windows.
 */
#include "config.hpp"

#include "build_settings.hpp"

namespace caisse {

// Both names go in bare, without scheme or port: the literals around them supply the scheme and
// any subdomain prefix.
std::string content_security_policy_string(std::string_view chat, std::string_view docs) {
    const std::string c(chat), d(docs);
    const std::string directives[] = {
        "default-src 'self'",
        "connect-src 'self' http://localhost:3333 http://localhost:9000 https: wss://*." + c + " wss://eu1." + c +
            " wss://us1." + c + " wss://ap1." + c + " wss://sa1." + c,
        "img-src 'self' https: http://localhost:9000 data: blob:",
        "frame-src 'self' https: http://localhost:3000",
        "worker-src 'self' blob:",
        "script-src 'self' 'unsafe-inline' https://app." + c + " https://widget." + c + " https://cdn." + c,
        "style-src 'self' 'unsafe-inline'",
        "style-src-elem 'self' 'unsafe-inline'",
        "style-src-attr 'unsafe-inline'",
        "font-src 'self' https://cdn." + c + " https://fonts." + c,
        "media-src 'self' http://localhost:9000 https://" + d + " https://staging." + d + " https://cdn." + c +
            " https://files1." + c + " https://files2." + c + " https://files3." + c,
    };
    std::string out;
    for (const auto& dir : directives) {
        // `out` is empty before the first directive only, so the separator lands between
        // directives and not at either end.
        if (!out.empty()) out += "; ";
        out += dir;
    }
    return out;
}

Result<HostConfig> build_host_config(std::string_view version_text) {
    // Checked before anything is filled in, so a failure leaves no half-built configuration
    // behind.
    auto version = parse_semver(version_text);
    if (!version) return err("the version " + std::string(version_text) + " is not a semantic version");
    HostConfig c;
    c.product_name = "Pelzo";
    c.version_text = std::string(version_text);
    c.version = *version;
    c.identifier = "com.pelzo.caisse";
    c.package_name = "caisse-pelzo";
    c.authors = "Pelzo Team";
    c.description = "Pelzo \u2014 Application de caisse NF525";

    framework::WebviewWindowOptions main;
    // framework/app.cpp looks the window up under this label when an automation session asks for a
    // view.
    main.label = "main";
    main.url = "index.html";
    main.title = "Pelzo";
    main.size = framework::Size{1200, 800};
    main.maximized = true;
    c.windows.push_back(main);

    c.content_security_policy = content_security_policy_string(CAISSE_SUPPORT_CHAT_HOST, CAISSE_DOCUMENT_STORAGE_HOST);
    c.updater.endpoints = {std::string(CAISSE_RELEASES_BASE) + "/latest.json"};
    c.updater.pubkey = CAISSE_UPDATE_PUBKEY;
    c.updater.windows_install_mode = "passive";
    return c;
}

framework::AppConfig framework_config(const HostConfig& config) {
    // Values are matched by position. The product name and the version text have the same type, so
    // swapping them would still compile.
    return framework::AppConfig{{config.product_name, config.version_text, config.version, config.identifier},
                                config.content_security_policy,
                                config.windows};
}

}  // namespace caisse
