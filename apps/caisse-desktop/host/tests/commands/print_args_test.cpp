/*
 * Pins down how print_raw's JSON arguments become a print job, before any printer is involved.
 * Well-formed calls are decoded and compared with the expected target and bytes. Malformed calls
 * run through a parameterised suite, which checks that the error starts with the standard argument
 * message for the expected key. Decoding is deliberately looser than printing: an empty job, a
 * blank host or port 0 passes here and is left to the job.
 */
#include <gtest/gtest.h>

#include <string>

#include "commands/printer.hpp"
#include "framework/args.hpp"

namespace caisse::printer {
namespace {

// An empty detail leaves just the part of the message that depends on the command and the key, so
// tests can compare the start of an error without fixing the wording after it.
std::string error_prefix(const char* key) { return framework::argument_error("print_raw", key, ""); }

TEST(PrinterArgs, DecodesNetworkTargetKeepingHostAsSentAndIgnoringOtherKeys) {
    auto args = decode_print_raw_args(Json::parse(R"({
        "bytes": [27, 64, 0, 255],
        "target": {"port": 9100, "name": "Bar", "host": "  192.168.1.80 ", "kind": "network"},
        "extra": true
    })"));
    ASSERT_TRUE(args) << args.error();
    // The spaces around the host must survive decoding, and the unknown keys inside the target and
    // beside it must not cause a refusal.
    EXPECT_EQ(args->target, PrintTarget(NetworkTarget{"  192.168.1.80 ", 9100}));
    EXPECT_EQ(args->bytes, (std::vector<std::uint8_t>{27, 64, 0, 255}));
}

TEST(PrinterArgs, DecodesSystemTargetAndEdgeValuesTheJobRefusesLater) {
    auto system = decode_print_raw_args(Json::parse(R"({"target": {"kind": "system", "queue": "Bar"}, "bytes": []})"));
    ASSERT_TRUE(system) << system.error();
    EXPECT_EQ(system->target, PrintTarget(SystemTarget{"Bar"}));
    EXPECT_TRUE(system->bytes.empty());

    // Both ends of the port range decode. Port 0 is refused only when the job runs, with
    // PRINTER_ADDRESS_INVALID.
    for (int port : {0, 65535}) {
        auto args = decode_print_raw_args(
            Json{{"target", {{"kind", "network"}, {"host", " "}, {"port", port}}}, {"bytes", Json::array()}});
        ASSERT_TRUE(args) << port << ": " << args.error();
        EXPECT_EQ(std::get<NetworkTarget>(args->target).port, port);
    }
}

struct BadCall {
    // Becomes the suffix of the generated test's name, so it must be unique in the suite and hold
    // only letters, digits and underscores.
    const char* name;
    const char* args;
    const char* key;  // the key the error must name
};

class PrinterArgsRefused : public ::testing::TestWithParam<BadCall> {};

TEST_P(PrinterArgsRefused, WithTheBridgeArgumentErrorForTheFirstBadKey) {
    auto args = decode_print_raw_args(Json::parse(GetParam().args));
    ASSERT_FALSE(args);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // starts-with check.
    EXPECT_EQ(args.error().rfind(error_prefix(GetParam().key), 0), 0u) << args.error();
}

// Builds a network target around the port exactly as written. NET(65536) yields a JSON number,
// while NET("9100") keeps its quotes when stringised and yields JSON text, which the decoder must
// refuse.
#define NET(port) R"({"kind": "network", "host": "192.168.1.80", "port": )" #port "}"

// The target is judged before the bytes: the last case has a bad kind and a byte of 256, and the
// error must name target. Arguments that are not an object also report target, the first key
// looked for. Any fault within the target is reported under target itself, not under kind, host or
// port.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterArgsRefused,
    ::testing::Values(
        BadCall{"kind_capitalised", R"({"target": {"kind": "Network", "host": "h", "port": 9100}, "bytes": []})",
                "target"},
        BadCall{"kind_missing", R"({"target": {"host": "h", "port": 9100}, "bytes": []})", "target"},
        BadCall{"kind_unknown", R"({"target": {"kind": "usb", "queue": "q"}, "bytes": []})", "target"},
        BadCall{"kind_not_text", R"({"target": {"kind": 1, "queue": "q"}, "bytes": []})", "target"},
        BadCall{"port_above_range", R"({"target": )" NET(65536) R"(, "bytes": []})", "target"},
        BadCall{"port_negative", R"({"target": )" NET(-1) R"(, "bytes": []})", "target"},
        BadCall{"port_fraction", R"({"target": )" NET(9100.5) R"(, "bytes": []})", "target"},
        BadCall{"port_as_text", R"({"target": )" NET("9100") R"(, "bytes": []})", "target"},
        BadCall{"port_missing", R"({"target": {"kind": "network", "host": "h"}, "bytes": []})", "target"},
        BadCall{"host_not_text", R"({"target": {"kind": "network", "host": 80, "port": 9100}, "bytes": []})", "target"},
        BadCall{"network_with_queue_only", R"({"target": {"kind": "network", "queue": "q"}, "bytes": []})", "target"},
        BadCall{"queue_missing", R"({"target": {"kind": "system", "host": "h", "port": 9100}, "bytes": []})", "target"},
        BadCall{"target_not_object", R"({"target": "192.168.1.80:9100", "bytes": []})", "target"},
        BadCall{"target_null", R"({"target": null, "bytes": []})", "target"},
        BadCall{"target_other_case", R"({"Target": )" NET(9100) R"(, "bytes": []})", "target"},
        BadCall{"args_not_object", R"([1, 2])", "target"},
        BadCall{"byte_256", R"({"target": )" NET(9100) R"(, "bytes": [1, 256]})", "bytes"},
        BadCall{"byte_negative", R"({"target": )" NET(9100) R"(, "bytes": [-1]})", "bytes"},
        BadCall{"byte_fraction", R"({"target": )" NET(9100) R"(, "bytes": [1.5]})", "bytes"},
        BadCall{"bytes_as_text", R"({"target": )" NET(9100) R"(, "bytes": "AAA="})", "bytes"},
        BadCall{"bytes_missing", R"({"target": )" NET(9100) "}", "bytes"},
        BadCall{"both_bad_names_target", R"({"target": {"kind": "Network"}, "bytes": [256]})", "target"}),
    [](const auto& info) { return std::string(info.param.name); });

#undef NET

}  // namespace
}  // namespace caisse::printer
