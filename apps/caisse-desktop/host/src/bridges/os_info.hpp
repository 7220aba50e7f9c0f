#pragma once

#include <string>

#include "framework/bridge.hpp"

namespace caisse::bridges {

// Platform facts, worked out once at start.
struct OsFacts {
    std::string eol, type, platform, family, version, arch, exe_extension, locale;
};
OsFacts current_os_facts();

// Publishes the facts to every page as `window.__CAISSE_OS__` and answers
// queries for them.
class OsInfoBridge final : public framework::Bridge {
public:
    explicit OsInfoBridge(OsFacts facts = current_os_facts()) : facts_(std::move(facts)) {}
    std::string_view name() const override { return "os"; }
    std::string page_script() const override;
    void handle(framework::BridgeCall call) override;

private:
    OsFacts facts_;
};

}  // namespace caisse::bridges
