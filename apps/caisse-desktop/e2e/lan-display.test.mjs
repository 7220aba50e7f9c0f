// The LAN display server of the real host, reached by a loopback "tablet".
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { newSession, openWindow, startDriver, waitFor } from "./webdriver.mjs";
import { lanRequest, openEvents } from "./support/lan-client.mjs";

let driver;
before(async () => {
  driver = await startDriver();
});
after(async () => {
  await driver?.stop();
});

test("a tablet pairs, receives broadcasts and reaches the till page", async () => {
  const s = await newSession(driver);
  let stream;
  try {
    await s.run(`window.__lan = [];
      await window.__CAISSE_SHELL__.listen("customer-display:lan-to-till", (p) => window.__lan.push(p));
      done(true);`);
    const key = "k".repeat(24) + "-_=AZaz09";
    const started = await s.invoke("lan_display_start", { secret: key, port: 0 });
    assert.equal(started.ok, true, JSON.stringify(started));
    const port = started.value.port;
    assert.ok(port > 0);
    // Key order as the page sees it (WebDriver's own transport may reorder keys).
    const keys = await s.run(`const st = await window.__CAISSE_SHELL__.invoke("lan_display_status", {});
      done(Object.keys(st));`);
    assert.deepEqual(keys, ["running", "port", "ip", "ipIsPrivate", "clients", "pairing"]);

    const pairing = await s.invoke("lan_display_open_pairing");
    assert.equal(pairing.ok, true, JSON.stringify(pairing));
    assert.deepEqual(Object.keys(pairing.value), ["code", "expiresAtMs"]);
    const paired = await lanRequest(port, "POST", "/pair", {
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ code: pairing.value.code }),
    });
    assert.equal(paired.status, 200);
    assert.equal(paired.headers["x-frame-options"], "DENY");
    const { secret } = JSON.parse(paired.body);
    assert.equal(secret, key);

    stream = await openEvents(port, secret, "tablet-1");
    assert.equal(stream.status, 200);
    await waitFor(() => stream.text.startsWith("retry: 2000\n\n"));

    const frame = JSON.stringify({ v: 1, type: "snapshot", screen: { kind: "idle" } });
    assert.deepEqual(await s.invoke("lan_display_broadcast", { frame }), { ok: true, value: null });
    await waitFor(() => stream.text.includes(`data:${frame}\n\n`));

    const message = JSON.stringify({ v: 1, type: "hello" });
    const sent = await lanRequest(port, "POST", "/send", {
      headers: { "x-display-key": secret, "x-display-client": "tablet-1", "content-type": "application/json" },
      body: message,
    });
    assert.equal(sent.status, 204);
    const events = await waitFor(() => s.run("done(window.__lan.length ? window.__lan : null)"));
    assert.deepEqual(events, [{ client: "tablet-1", body: message }]);

    assert.equal((await lanRequest(port, "GET", `/ping?k=${secret}`)).status, 204);
    assert.equal((await lanRequest(port, "GET", "/ping?k=wrong")).status, 401);
    assert.deepEqual(await s.invoke("lan_display_stop"), { ok: true, value: null });
    // Stopping the server ends every open stream.
    await waitFor(() => stream.ended);
  } finally {
    stream?.close();
    await s.del();
  }
});

test("bad keys and bad arguments are refused", async () => {
  const s = await newSession(driver);
  try {
    assert.deepEqual(await s.invoke("lan_display_start", { secret: "short", port: 0 }), {
      ok: false,
      error: "LAN_BAD_SECRET",
    });
    const missing = await s.invoke("lan_display_start", { port: 0 });
    assert.equal(missing.ok, false);
    assert.match(missing.error, /secret/);
    assert.match(missing.error, /lan_display_start/);
  } finally {
    await s.del();
  }
});

test("the LAN commands serve only main; the host's other commands serve any window", async () => {
  const s = await newSession(driver);
  try {
    await openWindow(s, "customer-display", "customer-display.html");
    for (const [command, args] of [
      ["lan_display_status", {}],
      ["lan_display_stop", {}],
      ["lan_display_open_pairing", {}],
      ["lan_display_broadcast", { frame: "{}" }],
      ["lan_display_start", { secret: "k".repeat(32), port: 0 }],
    ]) {
      assert.deepEqual(await s.invoke(command, args), { ok: false, error: "LAN_NOT_MAIN_WINDOW" }, command);
    }
    const has = await s.invoke("has_terminal_key", { terminalId: `display-${process.pid}` });
    assert.deepEqual(has, { ok: true, value: false });
  } finally {
    await s.del();
  }
});
