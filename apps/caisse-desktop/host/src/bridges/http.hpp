#pragma once

#include <cstddef>
#include <memory>

#include "bridges/resources.hpp"
#include "framework/bridge.hpp"
#include "framework/runtime.hpp"

namespace caisse::bridges {

// "http": requests made by the host on the page's behalf, through libcurl with
// the system's certificate store. Every address, and every redirect target,
// must match the call's `url` scopes. Transfers run on the runtime's blocking
// pool.
//
//   fetch {method, url, headers: [[name, value]...], data: base64 | null,
//          connectTimeout: ms | null, maxRedirections: n | null} -> rid
//   send {rid} -> {status, statusText, url, headers: [[name, value]...], rid}
//   read_body {rid} -> base64 of the whole body (the handle is then spent)
//   cancel {rid}       stops a request before or while it is sent
//   cancel_body {rid}  drops a response body unread
class HttpBridge final : public framework::Bridge {
public:
    static constexpr std::size_t kMaxBody = 128u * 1024 * 1024;

    explicit HttpBridge(framework::Runtime& runtime, std::shared_ptr<ResourceTable> resources = shared_resources());
    std::string_view name() const override { return "http"; }
    void handle(framework::BridgeCall call) override;

private:
    framework::Runtime& runtime_;
    std::shared_ptr<ResourceTable> resources_;
};

}  // namespace caisse::bridges
