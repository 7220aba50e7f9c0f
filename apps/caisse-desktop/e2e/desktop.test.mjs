// The real desktop host driven by WebKitWebDriver under Xvfb.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createPublicKey, verify } from "node:crypto";
import { execFileSync } from "node:child_process";
import { createServer } from "node:net";
import { hostRunning, newSession, startDriver, waitFor } from "./webdriver.mjs";

let driver;
before(async () => {
  driver = await startDriver();
});
after(async () => {
  await driver?.stop();
});

test("main opens maximized, titled Pelzo, on the embedded page with its policy", async () => {
  const s = await newSession(driver);
  try {
    assert.equal(await s.get("/title"), "Pelzo");
    assert.equal(await s.get("/url"), "caisse://localhost/index.html");
    await waitFor(() => s.run("done(!!document.querySelector('[data-testid=sign-in]'))"));
    const rect = await waitFor(async () => {
      const r = await s.get("/window/rect");
      return r.width > 1200 ? r : null;
    });
    assert.ok(rect.height > 800, `maximized beyond 1200x800: ${JSON.stringify(rect)}`);
    const policy = await s.run("const r = await fetch(location.href); done(r.headers.get('content-security-policy'));");
    assert.match(policy, /^default-src 'self'; connect-src /);
    assert.match(policy, /script-src 'self' 'unsafe-inline' .* 'sha256-[A-Za-z0-9+/=]+'/);
    assert.match(policy, /style-src 'self' 'unsafe-inline' 'nonce-[A-Za-z0-9+/=]+'/);
    const nonce = await s.run("done(document.querySelector('style[nonce]').nonce)");
    assert.ok(nonce && !nonce.includes("CAISSE"), "the style nonce placeholder is filled");
  } finally {
    await s.del();
  }
});

// The icon reaches the window manager as the window's _NET_WM_ICON property.
function iconSizesOfWindowsNamed(title) {
  const x = (cmd, args) => execFileSync(cmd, args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
  let ids = [];
  try {
    ids = x("xdotool", ["search", "--name", `^${title}$`]).split("\n").filter(Boolean);
  } catch {
    return []; // no such window yet
  }
  return ids.flatMap((id) => {
    try {
      return [...x("xprop", ["-id", id, "_NET_WM_ICON"]).matchAll(/Icon \((\d+) x (\d+)\)/g)].map((m) => `${m[1]}x${m[2]}`);
    } catch {
      return []; // gone meanwhile
    }
  });
}

test("main carries the application icon, 32 by 32", async () => {
  const s = await newSession(driver);
  try {
    await waitFor(() => s.run("done(!!document.querySelector('[data-testid=sign-in]'))"), { timeout: 20000 });
    // Until it is set, GTK shows a stock icon of its own theme.
    let last = [];
    await waitFor(() => {
      last = iconSizesOfWindowsNamed("Pelzo");
      return last.length > 0 && last.every((size) => size === "32x32");
    }, { timeout: 20000 }).catch(() => {
      throw new Error(`the window titled Pelzo did not get the 32x32 icon within 20 s of its first screen (icons: ${JSON.stringify(last)})`);
    });
  } finally {
    await s.del();
  }
});

test("frontend_ready is a host command; a near miss is not", async () => {
  const s = await newSession(driver);
  try {
    assert.deepEqual(await s.invoke("frontend_ready"), { ok: true, value: null });
    const miss = await s.invoke("Frontend_ready");
    assert.equal(miss.ok, false);
    assert.match(miss.error, /Frontend_ready not found/);
    const denied = await s.invoke("fs.read_file", { path: "/tmp/x" });
    assert.deepEqual(denied, { ok: false, error: "Command fs.read_file not allowed by ACL" });
  } finally {
    await s.del();
  }
});

test("an inline script without a listed digest does not run; the page's own did", async () => {
  const s = await newSession(driver);
  try {
    const ran = await s.run(`
      window.__injected = false;
      const el = document.createElement("script");
      el.textContent = "window.__injected = true";
      document.head.appendChild(el);
      await new Promise((r) => setTimeout(r, 100));
      done(window.__injected);`);
    assert.equal(ran, false);
    // The boot-failure guard is one of the page's inline scripts: on an empty
    // root it paints its screen for an uncaught error.
    const painted = await s.run(`
      const root = document.getElementById("root");
      root.replaceWith(Object.assign(document.createElement("div"), { id: "root" }));
      window.dispatchEvent(new ErrorEvent("error", { message: "" }));
      const el = document.getElementById("root");
      done({ heading: el.querySelector("h1")?.textContent, detail: el.querySelector("pre")?.textContent,
             buttons: [...el.querySelectorAll("button")].map((b) => b.textContent) });`);
    assert.deepEqual(painted, {
      heading: "La caisse n'a pas pu démarrer",
      detail: "Unknown error\n:0",
      buttons: ["Rechercher une mise à jour", "Redémarrer"],
    });
  } finally {
    await s.del();
  }
});

test("terminal keys: generate, sign and verify from the page", async () => {
  const s = await newSession(driver);
  try {
    const id = `e2e-${process.pid}`;
    const gen = await s.invoke("generate_terminal_key", { terminalId: id });
    assert.equal(gen.ok, true, JSON.stringify(gen));
    assert.match(gen.value, /^[0-9a-f]{64}$/);
    const hash = "ab".repeat(32);
    const sig = await s.invoke("sign_entry_hash", { terminalId: id, entryHashHex: hash });
    assert.equal(sig.ok, true, JSON.stringify(sig));
    const key = createPublicKey({
      key: Buffer.concat([Buffer.from("302a300506032b6570032100", "hex"), Buffer.from(gen.value, "hex")]),
      format: "der",
      type: "spki",
    });
    assert.ok(verify(null, Buffer.from(hash, "utf8"), key, Buffer.from(sig.value, "hex")));
    assert.deepEqual(await s.invoke("delete_terminal_key", { terminalId: id }), { ok: true, value: null });
  } finally {
    await s.del();
  }
});

test("print_raw sends the bytes to a network printer", async () => {
  const received = [];
  const sink = createServer((socket) => socket.on("data", (d) => received.push(...d)));
  await new Promise((r) => sink.listen(0, "127.0.0.1", r));
  const s = await newSession(driver);
  try {
    const bytes = [27, 64, 0x50, 0x7a, 255, 10];
    const target = { kind: "network", host: " 127.0.0.1 ", port: sink.address().port };
    assert.deepEqual(await s.invoke("print_raw", { target, bytes }), { ok: true, value: null });
    await waitFor(() => received.length === bytes.length);
    assert.deepEqual(received, bytes);
    const refused = await s.invoke("print_raw", { target: { kind: "network", host: "", port: 9100 }, bytes });
    assert.deepEqual(refused, { ok: false, error: "PRINTER_ADDRESS_INVALID" });
  } finally {
    await s.del();
    sink.close();
  }
});

test("main's size and position are remembered for the next start", async () => {
  const first = await newSession(driver);
  await waitFor(async () => (await first.get("/window/rect")).width > 1200);
  await first.post("/window/rect", { x: 60, y: 50, width: 900, height: 640 });
  await waitFor(async () => (await first.get("/window/rect")).width === 900);
  await first.del("/window").catch(() => undefined);
  await waitFor(() => !hostRunning());
  await first.del().catch(() => undefined);

  const second = await newSession(driver);
  try {
    const rect = await waitFor(async () => {
      const r = await second.get("/window/rect");
      return r.width === 900 ? r : null;
    });
    assert.equal(rect.height, 640);
    assert.ok(Math.abs(rect.x - 60) <= 40 && Math.abs(rect.y - 50) <= 40, JSON.stringify(rect));
  } finally {
    await second.del("/window").catch(() => undefined);
    await waitFor(() => !hostRunning());
    await second.del().catch(() => undefined);
  }
});

test("destroying main ends the host process", async () => {
  const s = await newSession(driver);
  await waitFor(() => hostRunning());
  await s.del("/window").catch(() => undefined);
  await waitFor(() => !hostRunning(), { timeout: 10000 });
  await s.del().catch(() => undefined);
});
