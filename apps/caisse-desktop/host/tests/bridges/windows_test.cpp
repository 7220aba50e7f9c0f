/*
 * Exercises the window, webview and event bridges against one FakeWindows. The helpers send an
 * operation under a caller's label, and the tests then check the answer, the host's windows and
 * the recorded events. The event bridge and forward_window_event share one listener registry, so a
 * listen call made through the bridge decides whether a later window event is passed on.
 */
#include <gtest/gtest.h>

#include "bridges/events.hpp"
#include "bridges/window.hpp"
#include "support.hpp"

namespace caisse::bridges::testing {
namespace {

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        host.add("main", 2);
        // The screens lie side by side: Left covers x from 0 to 1919, the unnamed one from 1920 to
        // 4479.
        host.screens = {{"Left", {0, 0}, {1920, 1080}, 1}, {"", {1920, 0}, {2560, 1440}, 2}};
    }
    // The label parameter names the calling window; a label inside args names the window to act
    // on.
    Answer window(const std::string& op, Json args = Json::object(), const std::string& label = "main") {
        return call(windows, op, std::move(args), {}, label, &host);
    }
    Answer webview(const std::string& op, Json args = Json::object()) {
        return call(webviews, op, std::move(args), {}, "main", &host);
    }
    Answer event(const std::string& op, Json args, const std::string& label = "main") {
        return call(events, op, std::move(args), {}, label, &host);
    }

    FakeWindows host;
    WindowBridge windows;
    WebviewBridge webviews;
    // Declared before events, whose initializer copies this pointer.
    std::shared_ptr<ListenerRegistry> registry = std::make_shared<ListenerRegistry>();
    EventBridge events{registry};
};

TEST_F(Windows, CreatesDisplayWindowsWithThePageOptions) {
    auto r = webview("create", {{"label", "customer-display"},
                                {"url", "customer-display.html"},
                                {"title", "Caisse Pelzo"},
                                {"x", 1920},
                                {"y", 0},
                                {"width", 1280},
                                {"height", 720},
                                {"decorations", false},
                                {"resizable", false},
                                {"focus", false},
                                {"focusable", false},
                                {"closable", false},
                                {"minimizable", false},
                                {"visible", false},
                                {"skipTaskbar", true},
                                {"alwaysOnTop", true}});
    ASSERT_TRUE(r.ok) << r.value;
    // This reference leads into the host's vector, so the options are read before another create
    // could move them.
    const auto& o = host.find("customer-display")->options;
    EXPECT_EQ(o.url, "customer-display.html");
    EXPECT_EQ(o.title, "Caisse Pelzo");
    EXPECT_EQ(o.position->x, 1920);
    EXPECT_EQ(o.size->width, 1280);
    EXPECT_FALSE(o.decorations || o.resizable || o.focus || o.focusable || o.visible);
    EXPECT_FALSE(o.closable || o.minimizable);
    // Not among the arguments, so it shows that the default is true and that switching off closing
    // and minimizing leaves it alone.
    EXPECT_TRUE(o.maximizable);
    EXPECT_TRUE(o.skip_taskbar && o.always_on_top);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(host.emitted.empty());
    // The event goes to the window that asked for the creation, not to the new one.
    EXPECT_EQ(host.emitted.back().label, "main");
    EXPECT_EQ(host.emitted.back().event, "webview:created");
    EXPECT_EQ(host.emitted.back().payload, (Json{{"label", "customer-display"}}));
    EXPECT_EQ(webview("get_all").value, Json::array({"main", "customer-display"}));
    // A refused creation is reported twice, in the answer and as a webview:error event with the
    // same text.
    EXPECT_EQ(webview("create", {{"label", "customer-display"}, {"url", "customer-display.html"}}).value,
              "a window labelled customer-display already exists");
    EXPECT_EQ(host.emitted.back().event, "webview:error");
    EXPECT_EQ(host.emitted.back().payload.value("error", ""), "a window labelled customer-display already exists");
}

// Focus on showing and taking the focus at all are separate: a window may
// refuse the first and still accept clicks.
TEST_F(Windows, FocusOnCreateIsNotFocusable) {
    ASSERT_TRUE(webview("create", {{"label", "w"}, {"url", "customer-display.html"}, {"focus", false}}).ok);
    EXPECT_FALSE(host.find("w")->options.focus);
    EXPECT_TRUE(host.find("w")->options.focusable);
}

TEST_F(Windows, NewWindowsShowOnlyTheInterfacesOwnPages) {
    // The query holds a colon, which must not make the relative address look like one with a
    // scheme.
    EXPECT_TRUE(webview("create", {{"label", "identify-1"}, {"url", "customer-display.html?identify=1&label=a:b"}}).ok);
    EXPECT_TRUE(webview("create", {{"label", "identify-2"}, {"url", "caisse://localhost/customer-display.html"}}).ok);
    // Covers another host, an address that starts with // and so names a host without a scheme,
    // script, inline data, a local file, and backslashes in place of slashes.
    for (const char* url : {"https://evil.example/", "//evil.example/x", "javascript:alert(1)", "data:text/html,x",
                            "file:///etc/passwd", "http:\\\\evil"}) {
        EXPECT_FALSE(webview("create", {{"label", "x"}, {"url", url}}).ok) << url;
    }
    EXPECT_FALSE(webview("create", {{"label", "bad label"}, {"url", "customer-display.html"}}).ok);
    // None of the refused addresses may leave a window behind under the label they shared.
    EXPECT_FALSE(host.find("x"));
}

TEST_F(Windows, PlacesWindowsInPhysicalPixels) {
    host.add("customer-display", 2);
    // The page gives physical pixels and the host stores logical ones, so at scale 2 the point
    // 1920, 100 becomes 960, 50.
    EXPECT_TRUE(window("set_position", {{"label", "customer-display"}, {"x", 1920}, {"y", 100}}).ok);
    EXPECT_TRUE(window("set_size", {{"label", "customer-display"}, {"width", 2560}, {"height", 1440}}).ok);
    // Stays valid through the resizing below, since no window is added or removed until destroy;
    // it must not be used after that.
    auto* w = host.find("customer-display");
    EXPECT_EQ(w->position.x, 960);
    EXPECT_EQ(w->position.y, 50);
    EXPECT_EQ(w->size.width, 1280);
    // Reading converts back: 1280 by 720 logical at scale 2 is 2560 by 1440.
    EXPECT_EQ(window("inner_size", {{"label", "customer-display"}}).value, (Json{{"width", 2560}, {"height", 1440}}));
    // With the logical unit the numbers are stored undivided, so 300 stays 300 despite the scale
    // of 2.
    EXPECT_TRUE(
        window("set_size", {{"label", "customer-display"}, {"width", 300}, {"height", 200}, {"unit", "logical"}}).ok);
    EXPECT_EQ(w->size.width, 300);
    // Without a label the caller's own window is meant.
    EXPECT_TRUE(window("set_focus").ok);
    EXPECT_TRUE(host.find("main")->focused);
    EXPECT_EQ(window("close", {{"label", "nope"}}).value, "window not found: nope");
    EXPECT_TRUE(window("destroy", {{"label", "customer-display"}}).ok);
    EXPECT_FALSE(host.find("customer-display"));
}

TEST_F(Windows, ListsMonitorsAndFindsTheOneUnderAPoint) {
    auto all = window("available_monitors");
    ASSERT_EQ(all.value.size(), 2u);
    // The second screen has an empty name, which the page receives as null.
    EXPECT_EQ(all.value[1], (Json{{"name", nullptr},
                                  {"position", {{"x", 1920}, {"y", 0}}},
                                  {"size", {{"width", 2560}, {"height", 1440}}},
                                  {"scaleFactor", 2.0}}));
    // A monitor's right edge is exclusive: 1919 is the last column of Left and 1920 the first of
    // its neighbour. That one ends at 1920 + 2560 = 4480, so x = 4480 is on no monitor.
    EXPECT_EQ(window("monitor_from_point", {{"x", 1919}, {"y", 10}}).value["name"], "Left");
    EXPECT_EQ(window("monitor_from_point", {{"x", 1920}, {"y", 10}}).value["position"]["x"], 1920);
    EXPECT_TRUE(window("monitor_from_point", {{"x", 4480}, {"y", 10}}).value.is_null());
}

TEST_F(Windows, EventsReachTheirTargetAndWindowEventsOnlyTheirListeners) {
    // Added at scale 1, so logical and physical positions agree in the payload checked further
    // down.
    host.add("customer-display");
    EXPECT_TRUE(event("emit_to",
                      {{"target", "main"}, {"event", "customer-display:display-to-till"}, {"payload", {{"a", 1}}}},
                      "customer-display")
                    .ok);
    ASSERT_EQ(host.emitted.size(), 1u);
    EXPECT_EQ(host.emitted[0].label, "main");
    EXPECT_EQ(host.emitted[0].payload, (Json{{"a", 1}}));
    // Without a target the host gets an empty label, and a missing payload is accepted.
    EXPECT_TRUE(event("emit", {{"event", "hello"}}).ok);
    EXPECT_EQ(host.emitted.back().label, "");
    EXPECT_FALSE(event("emit_to", {{"target", "main"}, {"event", "bad name!"}}).ok);

    host.emitted.clear();
    // Called as main, so main is registered as the listener; the returned id is needed to
    // unlisten.
    auto id = event("listen", {{"event", "window:moved"}});
    ASSERT_TRUE(id.ok);
    // Set directly, because the fake raises no events itself; forward_window_event puts this
    // position in the payload.
    host.find("customer-display")->position = {100, 20};
    forward_window_event(host, *registry, "customer-display", framework::WindowEvent::moved);
    forward_window_event(host, *registry, "customer-display", framework::WindowEvent::focused);  // nobody listens
    ASSERT_EQ(host.emitted.size(), 1u);
    EXPECT_EQ(host.emitted[0].label, "main");
    EXPECT_EQ(host.emitted[0].event, "window:moved");
    EXPECT_EQ(host.emitted[0].payload, (Json{{"label", "customer-display"}, {"x", 100}, {"y", 20}}));

    EXPECT_TRUE(event("unlisten", {{"event", "window:moved"}, {"eventId", id.value}}).ok);
    // After unlisten the same event adds nothing, so the count stays at 1.
    forward_window_event(host, *registry, "customer-display", framework::WindowEvent::moved);
    EXPECT_EQ(host.emitted.size(), 1u);
}

}  // namespace
}  // namespace caisse::bridges::testing
