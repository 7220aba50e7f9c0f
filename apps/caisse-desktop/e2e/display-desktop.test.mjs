// The till driving its customer displays in the real desktop host
// (WebKitWebDriver under Xvfb), against the backend stand-in: a second
// window over window events, and tablets through the LAN server.
// Needs the fixed stand-in ports: runs inside a private network namespace.
import { test, before, after, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { request } from "node:http";
import { newSession, openWindow, startDriver, waitFor } from "./webdriver.mjs";
import { DEMO_OWNER, startStandIns } from "./support/stand-ins.mjs";
import { wireSignature } from "./support/display-wire.mjs";

let standIns;
let driver;

before(async () => {
  standIns = await startStandIns();
  driver = await startDriver(standIns.hostEnv());
});
after(async () => {
  await driver?.stop();
  await standIns?.close();
});
beforeEach(async () => {
  await standIns.reset();
});

const q = (testId) => `document.querySelector('[data-testid="${testId}"]')`;

async function openTill() {
  const s = await newSession(driver);
  const ui = {
    s,
    shown: (selector) => s.run(`done(!!document.querySelector(arguments[0]))`, selector),
    waitShown: (selector, timeout = 10000) => waitFor(() => ui.shown(selector), { timeout }),
    click: (testId) => s.run(`${q(testId)}.click(); done(true);`),
    attr: (testId, name) => s.run(`done(${q(testId)}?.getAttribute(arguments[0]) ?? null)`, name),
    value: (testId) => s.run(`done(${q(testId)}?.value ?? null)`),
    async type(testId, text) {
      const el = await s.post("/element", { using: "css selector", value: `[data-testid="${testId}"]` });
      await s.post(`/element/${Object.values(el)[0]}/value`, { text });
    },
    async signIn() {
      await ui.waitShown('[data-testid="sign-in"]', 20000);
      await ui.type("sign-in-email", DEMO_OWNER.email);
      await ui.type("sign-in-password", DEMO_OWNER.password);
      await ui.click("sign-in-submit");
      await ui.waitShown('[data-testid="sales-stand-in"]');
    },
    switchTo: (handle) => s.post("/window", { handle }),
    close: () => s.del().catch(() => undefined),
  };
  return ui;
}

const tid = (testId, extra = "") => `[data-testid="${testId}"]${extra}`;

test("a sale, a receipt choice, a self entry and a signature between the till and its display window; closing it mid-signature falls back", async () => {
  const ui = await openTill();
  try {
    await ui.signIn();
    // The windowed placement, as the display settings open it.
    const main = await openWindow(ui.s, "customer-display", "customer-display.html");
    const display = await ui.s.get("/window");
    const onDisplay = async (selector, timeout = 10000) => {
      await ui.switchTo(display);
      try {
        await ui.waitShown(selector, timeout);
      } finally {
        await ui.switchTo(main);
      }
    };
    // The display's own upstream transport, for what a customer types on its keyboards.
    const fromDisplay = async (message) => {
      await ui.switchTo(display);
      try {
        await ui.s.run(
          `await window.__CAISSE_SHELL__.invoke("event.emit_to", { target: "main", event: "customer-display:display-to-till", payload: arguments[0] }); done(true);`,
          message,
        );
      } finally {
        await ui.switchTo(main);
      }
    };
    const displayScreen = async () => {
      await ui.switchTo(display);
      try {
        return await ui.s.run(`done(document.querySelector("[data-testid^='screen-']")?.getAttribute("data-testid") ?? null)`);
      } finally {
        await ui.switchTo(main);
      }
    };

    await onDisplay(tid("screen-idle"));
    await ui.click("ticket-add-line");
    await ui.click("ticket-add-line");
    await onDisplay(tid("line-line-1"));
    assert.equal(await displayScreen(), "screen-cart");
    await ui.click("ticket-payment-open");
    await ui.click("ticket-add-payment");
    await onDisplay(tid("screen-payment"));
    await ui.click("ticket-complete-sale");
    await onDisplay(tid("receipt-print"));

    // The customer taps "print" on the display.
    await ui.switchTo(display);
    await ui.s.run(`${q("receipt-print")}.click(); done(true);`);
    await ui.switchTo(main);
    await ui.waitShown(tid("receipt-mode", '[data-value="print"]'));
    assert.equal(await ui.shown(tid("receipt-printed")), true);

    // A second sale: the customer asks for the receipt by e-mail.
    await ui.click("ticket-new");
    await ui.click("ticket-add-line");
    await ui.click("ticket-complete-sale");
    await onDisplay(tid("receipt-choice"));
    const doneId = await ui.attr("receipt-panel", "data-done-id");
    assert.equal(doneId, "sale-T1-0002");
    await fromDisplay({ v: 1, type: "receipt-email", doneId, email: "alice@example.test", marketingOptIn: false });
    await ui.waitShown(tid("receipt-mode", '[data-value="email"]'));
    assert.equal(await ui.value("receipt-email-input"), "alice@example.test");

    // A self entry on the display.
    await ui.click("ticket-new");
    await ui.waitShown(tid("self-entry-open", ":not([disabled])"));
    await ui.click("self-entry-open");
    await onDisplay(tid("screen-self-entry"));
    const entryId = await ui.attr("self-entry-panel", "data-entry-id");
    const draft = { firstName: "Bruno", lastName: "Petit", email: "bruno@example.test", phoneCountry: "FR", phoneNational: "0612345678", marketingOptIn: false, field: "phone" };
    await fromDisplay({ v: 1, type: "self-entry-submit", entryId, draft });
    await ui.waitShown(tid("self-entry-panel", '[data-phase="review"]'));
    await ui.click("self-entry-save");
    await ui.waitShown(tid("ticket-customer"));
    assert.equal((await standIns.backend.state()).customers[0].last_name, "Petit");

    // A signature drawn on the display.
    await ui.click("signature-open");
    await ui.waitShown(tid("signature-use-display", ":not([disabled])"));
    await ui.click("signature-use-display");
    await onDisplay(tid("screen-signature"));
    const sigId = await ui.attr("signature-panel", "data-request-id");
    await fromDisplay({ v: 1, type: "signature-submit", requestId: sigId, method: "drawn", signature: wireSignature(16) });
    await ui.waitShown(tid("signature-review", '[data-channel="customer_display"]'));
    await ui.click("signature-close");

    // The display window closes while the customer signs.
    await ui.click("signature-open");
    await ui.click("signature-use-display");
    await onDisplay(tid("screen-signature"));
    assert.deepEqual(await ui.s.invoke("window.destroy", { label: "customer-display" }), { ok: true, value: null });
    await ui.waitShown(tid("signature-pad", '[data-reason="display_lost"]'), 25000);
  } finally {
    await ui.close();
  }
});

function http(port, method, path, { headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = request({ host: "127.0.0.1", port, method, path, headers: { host: `127.0.0.1:${port}`, ...headers } }, (res) => {
      let data = "";
      res.setEncoding("utf8");
      res.on("data", (d) => (data += d));
      res.on("end", () => resolve({ status: res.statusCode, body: data }));
    });
    req.on("error", reject);
    req.end(body);
  });
}

function openStream(port, key, client) {
  return new Promise((resolve, reject) => {
    const req = request({ host: "127.0.0.1", port, path: `/events?k=${key}&c=${client}`, headers: { host: `127.0.0.1:${port}` } }, (res) => {
      const stream = {
        text: "",
        close: () => req.destroy(),
        frames: () =>
          stream.text
            .split("\n\n")
            .filter((chunk) => chunk.startsWith("data:"))
            .map((chunk) => JSON.parse(chunk.slice("data:".length))),
      };
      res.setEncoding("utf8");
      res.on("data", (d) => (stream.text += d));
      res.on("error", () => undefined);
      resolve(stream);
    });
    req.on("error", reject);
    req.end();
  });
}

test("with the LAN server started, every snapshot goes out as one frame to every tablet, and a tablet's hello brings the current one back", async () => {
  const ui = await openTill();
  const streams = [];
  try {
    const key = "k".repeat(24) + "-_=AZaz09";
    const started = await ui.s.invoke("lan_display_start", { secret: key, port: 0 });
    assert.equal(started.ok, true, JSON.stringify(started));
    const port = started.value.port;
    for (const client of ["tablet-1", "tablet-2"]) {
      const pairing = await ui.s.invoke("lan_display_open_pairing");
      const paired = await http(port, "POST", "/pair", { headers: { "content-type": "application/json" }, body: JSON.stringify({ code: pairing.value.code }) });
      assert.equal(paired.status, 200);
      streams.push(await openStream(port, JSON.parse(paired.body).secret, client));
    }
    // Tablets on for this till, as its settings save them; read when the page starts.
    await ui.s.run(`localStorage.setItem("caisse.customer-display", JSON.stringify({ tablets: true })); location.reload(); done(true);`).catch(() => undefined);
    await ui.signIn();
    const snapshotsOf = (stream) => stream.frames().filter((f) => f.type === "snapshot");
    await waitFor(() => snapshotsOf(streams[0]).some((f) => f.snapshot.screen.type === "idle"));

    await ui.click("ticket-add-line");
    await waitFor(() => snapshotsOf(streams[0]).some((f) => f.snapshot.screen.type === "cart"));
    await ui.click("ticket-add-line");
    await waitFor(() => snapshotsOf(streams[0]).some((f) => f.snapshot.screen.lines?.length === 2));
    const before = snapshotsOf(streams[0]);
    // Each change of screen is one frame; the two tablets get the same frames.
    const screens = before.map((f) => JSON.stringify(f.snapshot));
    assert.equal(new Set(screens).size, screens.length, "no snapshot went out twice");
    assert.ok(before.every((f, i) => i === 0 || f.seq > before[i - 1].seq));
    await waitFor(() => snapshotsOf(streams[1]).length === before.length);
    assert.deepEqual(snapshotsOf(streams[1]), before);

    const sent = await http(port, "POST", "/send", {
      headers: { "x-display-key": key, "x-display-client": "tablet-1", "content-type": "application/json" },
      body: JSON.stringify({ v: 1, type: "hello" }),
    });
    assert.equal(sent.status, 204);
    await waitFor(() => snapshotsOf(streams[0]).length === before.length + 1);
    const again = snapshotsOf(streams[0]).at(-1);
    assert.deepEqual(again.snapshot, before.at(-1).snapshot);
    assert.ok(again.seq > before.at(-1).seq);
  } finally {
    streams.forEach((st) => st.close());
    await ui.s.invoke("lan_display_stop").catch(() => undefined);
    await ui.close();
  }
});
