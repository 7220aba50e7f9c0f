// The customer display's own window in the real host, on a real X server with
// several monitors (Xorg, dummy driver): the owner turns it on from the
// settings, monitors come and go and change resolution while the till runs,
// the windowed display keeps its place across a restart, and the monitors
// are identified. Needs the fixed stand-in ports: runs inside a private
// network namespace.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { newSession, reloadPage, startDriver, waitFor } from "./webdriver.mjs";
import { DEMO_OWNER, startStandIns } from "./support/stand-ins.mjs";
import { startDummyX } from "./support/dummy-x.mjs";

let standIns;
let xs;

before(async () => {
  xs = await startDummyX();
  standIns = await startStandIns();
});

after(async () => {
  await standIns?.close();
  await xs?.stop();
});

// The till's own monitor only, as when the computer starts.
function tillMonitorOnly() {
  xs.plug("DUMMY0", "1920x1080", 0, 0);
  xs.unplug("DUMMY1");
  xs.unplug("DUMMY2");
}

// Two customer-side monitors plugged in to the till's right while it runs;
// resolves once the host sees them all.
async function plugCustomerMonitors(ui, count = 2) {
  xs.plug("DUMMY1", "1280x1024", 1920, 0);
  if (count > 1) xs.plug("DUMMY2", "1024x768", 3200, 0);
  await waitFor(async () => (await ui.s.invoke("window.available_monitors")).value?.length === count + 1);
}

async function openTill(env = {}) {
  tillMonitorOnly();
  const driver = await startDriver({ ...standIns.hostEnv(), DISPLAY: xs.display, ...env });
  let s;
  try {
    s = await newSession(driver);
  } catch (e) {
    await driver.stop();
    throw e;
  }
  // The till's window; scripts and the final close go there, whatever window the driver last followed.
  const mainHandle = await s.get("/window");
  const shown = (id) => s.run(`done(!!document.querySelector('[data-testid="${id}"]'))`);
  const ui = {
    s,
    mainHandle,
    toMain: () => s.post("/window", { handle: mainHandle }),
    shown,
    waitShown: (id, timeout = 15000) => waitFor(() => shown(id), { timeout }),
    click: (id) => s.run(`document.querySelector('[data-testid="${id}"]').click(); done(true);`),
    text: (id) => s.run(`const el = document.querySelector('[data-testid="${id}"]'); done(el ? el.textContent : null);`),
    value: (id) => s.run(`done(document.querySelector('[data-testid="${id}"]').value)`),
    async type(id, text) {
      const el = await s.post("/element", { using: "css selector", value: `[data-testid="${id}"]` });
      await s.post(`/element/${Object.values(el)[0]}/value`, { text });
    },
    // Sets a field or a select the way React hears an edit, then leaves it.
    set: (id, text) =>
      s.run(
        `const el = document.querySelector('[data-testid="${id}"]');
         const proto = el instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
         el.focus();
         Object.getOwnPropertyDescriptor(proto, "value").set.call(el, arguments[0]);
         el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
         el.blur();
         done(true);`,
        text,
      ),
    async saveAll() {
      await ui.waitShown("settings-save-all");
      await ui.click("settings-save-all");
      await waitFor(async () => !(await shown("settings-save-all")));
    },
    go: (hash) => s.run(`location.hash = arguments[0]; done(true);`, hash),
    storage: (key) => s.run(`done(localStorage.getItem(arguments[0]))`, key),
    // Leaves the display turned off for the next test unless told to keep it (a restart).
    async close({ keepPrefs = false } = {}) {
      await ui.toMain().catch(() => undefined);
      if (!keepPrefs) await s.run(`localStorage.removeItem("caisse.customer-display"); done(true);`).catch(() => undefined);
      await s.del("/window").catch(() => undefined);
      await s.del().catch(() => undefined);
      await driver.stop();
    },
  };
  await ui.waitShown("sign-in", 20000);
  return ui;
}

async function signInToDisplaySettings(ui) {
  await ui.type("sign-in-email", DEMO_OWNER.email);
  await ui.type("sign-in-password", DEMO_OWNER.password);
  await ui.click("sign-in-submit");
  await ui.waitShown("top-bar");
  await ui.go("#/settings/customer-display");
  await ui.waitShown("customer-display-enabled");
}

async function forgetPrefs(ui) {
  await ui.toMain();
  await ui.s.run(`localStorage.removeItem("caisse.customer-display"); localStorage.removeItem("caisse.customer-display.window"); done(true);`);
  await reloadPage(ui.s);
  await ui.waitShown("sign-in", 20000);
}

const displayWindows = () => xs.windowsNamed("Caisse Pelzo");
// The window asks the window manager for no frame (Motif hints: flags, functions, decorations).
// From fresh preferences with one customer monitor plugged in: the display
// turned on shows full screen there; answers its window.
async function displayOnTheOneCustomerMonitor(ui) {
  await forgetPrefs(ui);
  await plugCustomerMonitors(ui, 1);
  await signInToDisplaySettings(ui);
  await ui.click("customer-display-enabled");
  await ui.saveAll();
  await waitFor(async () => (await statusText(ui)) === "Affiché sur l’écran 2");
  const [w] = await waitFor(() => (displayWindows().length === 1 ? displayWindows() : null));
  return w;
}

function borderless(id) {
  const [flags, , decorations] = (/= (.*)$/m.exec(xs.prop(id, "_MOTIF_WM_HINTS"))?.[1] ?? "").split(", ").map(Number);
  return (flags & 2) !== 0 && decorations === 0;
}
const statusText = (ui) => ui.text("customer-display-status");

test("full screen on the chosen monitor: shown borderless there, follows a resolution change, closes when unplugged and returns", async () => {
  await standIns.reset();
  const ui = await openTill();
  try {
    await forgetPrefs(ui);
    await plugCustomerMonitors(ui);
    await signInToDisplaySettings(ui);
    await ui.click("customer-display-enabled");
    await ui.saveAll();
    // Three monitors and none chosen: no window, the operator is asked.
    await waitFor(async () => (await statusText(ui)) === "Plusieurs écrans détectés : choisissez celui du client ci-dessus.");
    assert.deepEqual(displayWindows(), []);

    await ui.waitShown("customer-display-monitor");
    const options = await ui.s.run(
      `done([...document.querySelector('[data-testid="customer-display-monitor"]').options].map((o) => [o.value, o.textContent]))`,
    );
    assert.deepEqual(options, [
      ["auto", "Automatique — le second écran"],
      ["1920,0,1280,1024", "Écran 2 · DUMMY1 · 1280×1024"],
      ["3200,0,1024,768", "Écran 3 · DUMMY2 · 1024×768"],
    ]);
    await ui.set("customer-display-monitor", "1920,0,1280,1024");
    await ui.saveAll();
    await waitFor(async () => (await statusText(ui)) === "Affiché sur l’écran 2");
    const [w] = await waitFor(() => (displayWindows().length === 1 ? displayWindows() : null));
    assert.deepEqual([w.x, w.y, w.width, w.height], [1920, 0, 1280, 1024]);
    // Borderless, not the window manager's full screen, off the task bar, never focused.
    assert.ok(borderless(w.id));
    const state = xs.prop(w.id, "_NET_WM_STATE");
    assert.match(state, /SKIP_TASKBAR/);
    assert.doesNotMatch(state, /FULLSCREEN/);
    assert.match(xs.prop(w.id, "WM_HINTS"), /accepts input or input focus: False/);

    // The display page is driven: the shop's welcome screen, then the ticket.
    const other = (await ui.s.get("/window/handles")).find((h) => h !== ui.mainHandle);
    await ui.s.post("/window", { handle: other });
    await waitFor(() => ui.shown("screen-idle"), { timeout: 20000 }).catch(async (e) => {
      const seen = await ui.s.run(`done(location.href + " " + [...document.querySelectorAll("[data-testid]")].map((el) => el.dataset.testid).join(","))`);
      throw new Error(`${e.message}; the display shows ${seen}`);
    });
    await ui.toMain();
    await ui.go("#/");
    await ui.waitShown("ticket-add-line");
    await ui.click("ticket-add-line");
    await ui.s.post("/window", { handle: other });
    await waitFor(() => ui.shown("line-net"));
    await ui.toMain();
    await ui.go("#/settings/customer-display");
    await ui.waitShown("customer-display-status");

    // A resolution change: the same monitor by its name, the window follows.
    xs.plug("DUMMY1", "1024x768", 1920, 0);
    await waitFor(() => {
      const now = displayWindows();
      return now.length === 1 && now[0].width === 1024 && now[0].height === 768 && now[0].x === 1920;
    });

    // Unplugged: reported missing, the window goes, the till's own window stays.
    const tillBefore = await ui.s.get("/window/rect");
    xs.unplug("DUMMY1");
    await waitFor(async () => (await statusText(ui)) === "Écran non détecté. L’écran client s’ouvrira dès qu’il sera rebranché.");
    await waitFor(() => displayWindows().length === 0);
    assert.match(await ui.text("customer-display-monitor"), /Moniteur débranché · 1280×1024/);
    assert.deepEqual(await ui.s.get("/window/rect"), tillBefore);

    // Plugged back: the display returns on its own within a check period.
    xs.plug("DUMMY1", "1280x1024", 1920, 0);
    await waitFor(async () => (await statusText(ui)) === "Affiché sur l’écran 2", { timeout: 8000 });
    await waitFor(() => displayWindows().some((d) => d.x === 1920 && d.width === 1280));

    // Down to one monitor: the single-monitor notice, no window.
    xs.unplug("DUMMY1");
    xs.unplug("DUMMY2");
    await ui.waitShown("customer-display-single", 8000);
    await waitFor(() => displayWindows().length === 0);
  } finally {
    await ui.close();
  }
});

test("identifying shows each monitor's number on it at once, for four seconds", async () => {
  await standIns.reset();
  const ui = await openTill();
  try {
    await forgetPrefs(ui);
    await plugCustomerMonitors(ui);
    await signInToDisplaySettings(ui);
    await ui.click("customer-display-enabled");
    await ui.waitShown("customer-display-identify");
    await ui.click("customer-display-identify");
    const shown = await waitFor(() => (displayWindows().length === 3 ? displayWindows() : null));
    assert.deepEqual(
      shown.map((w) => [w.x, w.y, w.width, w.height]).sort((a, b) => a[0] - b[0]),
      [
        [0, 0, 1920, 1080],
        [1920, 0, 1280, 1024],
        [3200, 0, 1024, 768],
      ],
    );
    assert.match(xs.prop(shown[0].id, "_NET_WM_STATE"), /ABOVE/);
    await waitFor(() => displayWindows().length === 0, { timeout: 7000 });
  } finally {
    await ui.close();
  }
});

test("the windowed display opens on the customer's side, remembers where it was dragged, and reopens there after a restart", async () => {
  await standIns.reset();
  const windowed = () => xs.windowsNamed("Écran client");
  let ui = await openTill();
  try {
    await forgetPrefs(ui);
    await plugCustomerMonitors(ui);
    await signInToDisplaySettings(ui);
    await ui.click("customer-display-enabled");
    await ui.waitShown("customer-display-placement-window");
    await ui.click("customer-display-placement-window");
    await ui.waitShown("customer-display-window-note");
    await ui.saveAll();
    // 1024×768 centred on the first monitor that is not the till's.
    const [w] = await waitFor(() => (windowed().length === 1 ? windowed() : null));
    // The window manager's frame is outside: the client area sits a border further in.
    assert.ok(w.x >= 1920 + 128 && w.x < 1920 + 128 + 10, `x ${w.x}`);
    assert.deepEqual([w.width, w.height], [1024, 768]);
    assert.equal(borderless(w.id), false);

    xs.x("xdotool", ["windowmove", w.id, "2000", "150"]);
    await waitFor(async () => JSON.parse((await ui.storage("caisse.customer-display.window")) ?? "null")?.x === 2000);
  } finally {
    await ui.close({ keepPrefs: true });
  }
  await waitFor(() => windowed().length === 0);

  ui = await openTill();
  try {
    await plugCustomerMonitors(ui);
    const [w] = await waitFor(() => (windowed().length === 1 ? windowed() : null), { timeout: 15000 });
    const saved = JSON.parse(await ui.storage("caisse.customer-display.window"));
    assert.equal(w.width, saved.width);
    assert.equal(w.height, saved.height);
    // The saved position is the frame's corner; the client area sits inside it.
    assert.ok(w.x >= saved.x && w.x - saved.x < 40, `${w.x} against ${saved.x}`);
    assert.ok(w.y >= saved.y && w.y - saved.y < 60, `${w.y} against ${saved.y}`);
  } finally {
    await ui.close();
  }
});

// What a title bar's buttons send, on the one window `id`: a close (a
// WM_DELETE_WINDOW from the window manager), then a minimise. The window
// manager hands both on in that order, so once the window is back from the
// minimise the close has been refused too.
async function closeAndMinimiseFromTheWindowManager(id) {
  const state = xs.spy(id, "WM_STATE");
  try {
    // The spy's first line is the state as it stands.
    await waitFor(() => state.lines.some((l) => l.startsWith("window state:")));
    xs.x("wmctrl", ["-i", "-c", id]);
    try {
      xs.x("xdotool", ["windowminimize", id]);
    } catch (e) {
      throw new Error(`the window went on the window manager's close (${e.message.split("\n")[0]})`);
    }
    // Iconic, then Normal again: two changes. The spy reads the value when told
    // of a change, so a short-lived Iconic can show as Normal.
    await waitFor(
      () => {
        const seen = state.lines.filter((l) => l.startsWith("window state:"));
        return seen.length >= 3 && seen.at(-1) === "window state: Normal";
      },
      { timeout: 15000 },
    ).catch((e) => {
      throw new Error(`${e.message}: the window's states were ${JSON.stringify(state.lines)}`);
    });
  } finally {
    state.stop();
  }
}

test("under the window manager the display stays put: a shift is undone, a close refused, a minimise undone; the page still closes it", async () => {
  await standIns.reset();
  const ui = await openTill();
  try {
    const w = await displayOnTheOneCustomerMonitor(ui);
    const where = (d) => [d.id, d.x, d.y, d.width, d.height];
    assert.deepEqual(where(w), [w.id, 1920, 0, 1280, 1024]);

    // Shifted over the till's screen, as openbox left it after the monitor came back:
    // the next check puts the same window back.
    // A check can undo the move before it is seen: move again until it is.
    await waitFor(() => {
      if (displayWindows().some((d) => d.x === 1728)) return true;
      xs.x("xdotool", ["windowmove", w.id, "1728", "0"]);
      return false;
    });
    await waitFor(() => displayWindows().some((d) => d.x === 1920 && d.id === w.id), { timeout: 10000 });

    for (const [placement, windows] of [
      ["fullscreen", displayWindows],
      ["window", () => xs.windowsNamed("Écran client")],
    ]) {
      if (placement === "window") {
        await ui.click("customer-display-placement-window");
        await ui.saveAll();
      }
      const [before] = await waitFor(() => (windows().length === 1 ? windows() : null));
      await closeAndMinimiseFromTheWindowManager(before.id);
      // The same X window, shown where it was: not a new one made by the next check.
      const [after] = await waitFor(() => (windows().length === 1 ? windows() : null));
      assert.deepEqual(where(after), where(before), placement);
      assert.doesNotMatch(xs.prop(after.id, "_NET_WM_STATE"), /HIDDEN/, placement);
    }

    // The page's own close still goes through.
    await ui.click("customer-display-enabled");
    await ui.saveAll();
    await waitFor(() => displayWindows().length === 0 && xs.windowsNamed("Écran client").length === 0);
  } finally {
    await ui.close();
  }
});

test("at scale 2 the full-screen display still covers its monitor exactly", async () => {
  await standIns.reset();
  const ui = await openTill({ GDK_SCALE: 2 });
  try {
    const w = await displayOnTheOneCustomerMonitor(ui);
    assert.deepEqual([w.x, w.y, w.width, w.height], [1920, 0, 1280, 1024]);
  } finally {
    await ui.close();
  }
});
