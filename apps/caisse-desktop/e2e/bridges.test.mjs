// The window permission table and the bridges, in the real desktop host: what
// the till window may do, what the customer display may do, and that any
// other window may do nothing.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { homedir } from "node:os";
import { join } from "node:path";
import { displayWiringSettled, newSession, openWindow, startDriver, waitFor } from "./webdriver.mjs";

let driver;
before(async () => {
  driver = await startDriver();
});
after(async () => {
  await driver?.stop();
});

const acl = (command) => ({ ok: false, error: `Command ${command} not allowed by ACL` });

// Sends `body` on 127.0.0.1:9000 when that port is free; null otherwise.
async function devMediaServer(body) {
  const server = createServer((_, res) => res.end(body));
  try {
    await new Promise((resolve, reject) => {
      server.once("error", reject);
      server.listen(9000, "127.0.0.1", resolve);
    });
    return server;
  } catch {
    return null;
  }
}

test("main writes in Downloads and opens the file; paths and addresses outside the scopes fail", async () => {
  const s = await newSession(driver);
  const media = await devMediaServer("media bytes");
  try {
    const downloads = await s.invoke("path.resolve_directory", { directory: "Download" });
    assert.deepEqual(downloads, { ok: true, value: join(homedir(), "Downloads") });
    const file = join(downloads.value, "e2e-bridges.bin");
    const data = Buffer.from([0, 1, 2, 253, 254, 255]).toString("base64");

    // The test home has no Downloads folder yet: the first save makes it.
    const written = await s.invoke("fs.write_file", { path: file, data, options: { createNew: true } });
    assert.deepEqual(written, { ok: true, value: null });
    assert.deepEqual([...readFileSync(file)], [0, 1, 2, 253, 254, 255]);
    assert.deepEqual(await s.invoke("fs.exists", { path: file }), { ok: true, value: true });
    assert.deepEqual(await s.invoke("fs.write_file", { path: file, data, options: { createNew: true } }), {
      ok: false,
      error: `file already exists: ${file}`,
    });

    // No application handles these bytes here: either answer is fine, but
    // the call must have passed the table and the scope.
    const opened = await s.invoke("opener.open_path", { path: file });
    assert.ok(opened.ok || !/not allowed|forbidden/.test(opened.error), JSON.stringify(opened));

    const outside = join(homedir(), "outside.bin");
    for (const path of [outside, join(downloads.value, "..", "outside.bin"), `${downloads.value}2/x.bin`]) {
      assert.deepEqual(await s.invoke("fs.write_file", { path, data }), { ok: false, error: `forbidden path: ${path}` });
    }
    assert.equal(existsSync(outside), false);
    assert.deepEqual(await s.invoke("fs.read_file", { path: file }), acl("fs.read_file"));
    assert.deepEqual(await s.invoke("fs.remove", { path: file }), acl("fs.remove"));
    assert.deepEqual(await s.invoke("opener.open_path", { path: "/etc/passwd" }), {
      ok: false,
      error: "forbidden path: /etc/passwd",
    });
    assert.deepEqual(await s.invoke("opener.open_url", { url: "file:///etc/passwd" }), {
      ok: false,
      error: "forbidden url: file:///etc/passwd",
    });
    assert.deepEqual(await s.invoke("http.fetch", { url: "http://127.0.0.1:9000/" }), {
      ok: false,
      error: "forbidden url: http://127.0.0.1:9000/",
    });

    if (media) {
      const rid = await s.invoke("http.fetch", { url: "http://localhost:9000/a.png" });
      assert.equal(rid.ok, true, JSON.stringify(rid));
      const sent = await s.invoke("http.send", { rid: rid.value });
      assert.equal(sent.value?.status, 200, JSON.stringify(sent));
      const body = await s.invoke("http.read_body", { rid: sent.value.rid });
      assert.equal(Buffer.from(body.value, "base64").toString(), "media bytes");
    }
  } finally {
    media?.close();
    await s.del();
  }
});

test("the customer display talks to main and listens; everything else is refused", async () => {
  const s = await newSession(driver);
  try {
    await s.run(
      "window.__heard = []; await window.__CAISSE_SHELL__.listen('e2e:ping', (p) => window.__heard.push(p)); done(true)",
    );
    const main = await openWindow(s, "customer-display", "customer-display.html");
    assert.equal(await s.run("done(location.href)"), "caisse://localhost/customer-display.html");

    assert.deepEqual(await s.invoke("event.emit_to", { target: "main", event: "e2e:ping", payload: { n: 1 } }), {
      ok: true,
      value: null,
    });
    const listened = await s.run(
      "const stop = await window.__CAISSE_SHELL__.listen('e2e:pong', () => {}); stop(); done(typeof stop)",
    );
    assert.equal(listened, "function");
    assert.deepEqual(await s.invoke("os.platform"), { ok: true, value: "linux" });

    const refused = [
      ["event.emit", { event: "e2e:all" }],
      ["window.set_position", { x: 10, y: 10 }],
      ["window.set_size", { width: 300, height: 200 }],
      ["window.set_focus", {}],
      ["window.close", {}],
      ["window.destroy", {}],
      ["fs.write_file", { path: join(homedir(), "Downloads", "display.bin"), data: "AA==" }],
      ["fs.exists", { path: join(homedir(), "Downloads") }],
      ["http.fetch", { url: "https://example.com/" }],
      ["opener.open_url", { url: "https://example.com/" }],
      ["opener.open_path", { path: join(homedir(), "Downloads", "e2e-bridges.bin") }],
      ["opener.reveal_item_in_dir", { path: join(homedir(), "Downloads") }],
      ["shell.open", { url: "https://example.com/" }],
      ["process.restart", {}],
      ["updater.check", {}],
      ["webview.create", { label: "x", url: "customer-display.html" }],
      ["app.version", {}],
    ];
    for (const [command, args] of refused) {
      assert.deepEqual(await s.invoke(command, args), acl(command), command);
    }

    await s.post("/window", { handle: main });
    assert.deepEqual(await waitFor(() => s.run("done(window.__heard.length ? window.__heard : null)")), [{ n: 1 }]);
    const labels = await s.invoke("window.get_all_windows");
    assert.deepEqual(labels.value.sort(), ["customer-display", "main"]);
    assert.deepEqual(await s.invoke("window.destroy", { label: "customer-display" }), { ok: true, value: null });
    assert.deepEqual((await s.invoke("window.get_all_windows")).value, ["main"]);
  } finally {
    await s.del();
  }
});

test("a window under any other label can call no bridge operation", async () => {
  const s = await newSession(driver);
  try {
    await openWindow(s, "identify-1", "customer-display.html?identify=1&label=e2e");
    for (const [command, args] of [
      ["event.emit_to", { target: "main", event: "e2e:ping" }],
      ["os.arch", {}],
      ["window.set_position", { x: 0, y: 0 }],
      ["fs.exists", { path: "/tmp" }],
    ]) {
      assert.deepEqual(await s.invoke(command, args), acl(command), command);
    }
    const listened = await s.run(
      "try { await window.__CAISSE_SHELL__.listen('e2e:ping', () => {}); done('listening'); } catch (e) { done(e); }",
    );
    assert.equal(listened, "Command event.listen not allowed by ACL");
  } finally {
    await s.del();
  }
});

test("a windowed customer display is neither closable nor minimisable from its frame", async () => {
  const s = await newSession(driver);
  try {
    await displayWiringSettled(s);
    const created = await s.invoke("webview.create", {
      label: "customer-display",
      url: "customer-display.html",
      title: "Écran client",
      width: 640,
      height: 480,
      closable: false,
      minimizable: false,
      focus: false,
      skipTaskbar: true,
    });
    assert.deepEqual(created, { ok: true, value: null });
    const flags = async (label) => ({
      closable: (await s.invoke("window.is_closable", { label })).value,
      minimizable: (await s.invoke("window.is_minimizable", { label })).value,
      maximizable: (await s.invoke("window.is_maximizable", { label })).value,
    });
    assert.deepEqual(await flags("customer-display"), { closable: false, minimizable: false, maximizable: true });
    assert.deepEqual(await flags("main"), { closable: true, minimizable: true, maximizable: true });
  } finally {
    await s.del();
  }
});
