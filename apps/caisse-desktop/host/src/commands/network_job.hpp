#pragma once

// The network print job: one TCP connection, bytes in one direction only. A
// print counts as done once the operating system has accepted every byte.

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/printer.hpp"
#include "framework/result.hpp"

namespace caisse::printer::network {

inline constexpr std::chrono::milliseconds RESOLVE_TIMEOUT{2000};
inline constexpr std::chrono::milliseconds CONNECT_TIMEOUT{2000};
inline constexpr std::chrono::milliseconds WRITE_TIMEOUT{5000};

// One IPv4 or IPv6 socket address, port included.
struct PrinterAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    static PrinterAddress v4(const in_addr& addr, std::uint16_t port);
    static PrinterAddress v6(const in6_addr& addr, std::uint16_t port, std::uint32_t flow_info = 0,
                             std::uint32_t scope_id = 0);
    // Copies a resolver's address and sets its port; nullopt for other families.
    static std::optional<PrinterAddress> from(const sockaddr* addr, socklen_t length, std::uint16_t port);

    int family() const { return storage.ss_family; }
    std::uint16_t port() const;
    const sockaddr* sockaddr_ptr() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// What the resolver thread hands back: the first address, an empty list, or a
// resolution error (whose content is not used).
struct NoAddress {};
struct ResolveError {};
using ResolveAnswer = std::variant<PrinterAddress, NoAddress, ResolveError>;

// The name lookup step: every address of `host` for stream sockets, IPv4 and
// IPv6 together, in the resolver's order, each carrying `port`.
using NameLookup = std::function<Result<std::vector<PrinterAddress>>(const std::string& host, std::uint16_t port)>;
Result<std::vector<PrinterAddress>> system_name_lookup(const std::string& host, std::uint16_t port);

// A literal IPv4 (dotted) or IPv6 (no brackets) host as an address.
std::optional<PrinterAddress> literal_printer_address(const std::string& host, std::uint16_t port);

// Literal IPv4 (dotted) and IPv6 (no brackets) hosts need no lookup; any other
// host goes to `lookup`, and only its first address is kept.
ResolveAnswer resolve_printer_address(const std::string& host, std::uint16_t port, const NameLookup& lookup);

// Removes leading and trailing characters with the Unicode White_Space property.
std::string_view trim_white_space(std::string_view text);

struct JobSettings {
    NameLookup lookup = system_name_lookup;
    std::chrono::milliseconds resolve_timeout = RESOLVE_TIMEOUT;
    std::chrono::milliseconds connect_timeout = CONNECT_TIMEOUT;
    std::chrono::milliseconds write_timeout = WRITE_TIMEOUT;
};

// Blocks for up to resolve + connect time-outs, then up to the write time-out
// per send call. Failures: "PRINTER_ADDRESS_INVALID", "PRINTER_UNREACHABLE",
// "PRINTER_WRITE_FAILED". Throws std::system_error when the resolver thread
// cannot be started.
Result<void> send_to_network_printer(const NetworkTarget& target, std::span<const std::uint8_t> bytes,
                                     const JobSettings& settings = {});

}  // namespace caisse::printer::network
