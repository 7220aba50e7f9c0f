// The development build (./caisse dev): its windows load the interface from
// Vite's development server on http://localhost:1420 and keep the bridge
// there; the test build, like the release build, ignores whatever listens on
// that port. Port 1420 is fixed: the file runs in a private network namespace.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { createServer as createHttpServer } from "node:http";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { createServer as createViteServer } from "vite";
import { closeHost, hostBinary, newSession, startDriver, waitFor } from "./webdriver.mjs";

const appDir = fileURLToPath(new URL("..", import.meta.url));
const version = JSON.parse(readFileSync(join(appDir, "package.json"), "utf8")).version;
const devBinary = () => join(dirname(hostBinary()), "caisse-pelzo-dev");
const DEV_ORIGIN = "http://localhost:1420";

const signInShown = (s) => s.run("done(!!document.querySelector('[data-testid=sign-in]'))").catch(() => false);

let driver;
before(async () => {
  driver = await startDriver();
});
after(async () => {
  await driver?.stop();
});

test("the development build shows the till from the development server, with the bridge and hot reload", async (t) => {
  const bin = devBinary();
  assert.ok(existsSync(bin), `${bin} is missing: './caisse build --automation' builds it beside the test build`);
  const vite = await createViteServer({ root: appDir, configFile: join(appDir, "vite.config.ts"), logLevel: "warn" });
  t.after(() => vite.close());
  await vite.listen();
  // The first page load of a development server transforms every module: done
  // before the host starts, so its start-up watchdog is not kept waiting.
  await vite.warmupRequest("/src/main.tsx");

  const s = await newSession(driver, bin);
  try {
    await waitFor(() => signInShown(s), { timeout: 60000 }).catch((e) => {
      throw new Error(`the sign-in form from the development server did not show: ${e.message}`);
    });
    assert.equal(await s.get("/url"), `${DEV_ORIGIN}/index.html`);
    assert.equal(await s.run("done(!!document.querySelector('script[src=\"/@vite/client\"]'))"), true, "served by Vite");
    assert.deepEqual(await s.invoke("app.version"), { ok: true, value: version });
    assert.deepEqual(await s.invoke("frontend_ready"), { ok: true, value: null });

    // Hot reload: Vite's client reached the server over its websocket, and a
    // reload the server sends brings the page back from it.
    await waitFor(() => vite.ws.clients.size > 0, { timeout: 30000 }).catch(() => {
      throw new Error("the page's Vite client never connected to the development server");
    });
    await s.run("window.__beforeReload = true; done(true)");
    vite.ws.send({ type: "full-reload" });
    await waitFor(async () => (await s.run("done(!window.__beforeReload)").catch(() => false)) && signInShown(s), {
      timeout: 60000,
    }).catch((e) => {
      throw new Error(`the page did not reload from the development server: ${e.message}`);
    });

    // A window the till opens by relative address comes from the same server
    // and gets the bridge too.
    const created = await s.invoke("webview.create", { label: "dev-page", url: "customer-display.html", width: 640, height: 480 });
    assert.deepEqual(created, { ok: true, value: null });
    const main = await s.get("/window");
    const other = await waitFor(async () => (await s.get("/window/handles")).find((h) => h !== main));
    await s.post("/window", { handle: other });
    await waitFor(() => s.run("done(document.readyState === 'complete' && !!window.__CAISSE_SHELL__)").catch(() => false), {
      timeout: 30000,
    });
    assert.equal(await s.get("/url"), `${DEV_ORIGIN}/customer-display.html`);
    // Host commands answer any window of ours; the bridges, labels they know.
    assert.deepEqual(await s.invoke("frontend_ready"), { ok: true, value: null });
    assert.deepEqual(await s.invoke("app.version"), { ok: false, error: "Command app.version not allowed by ACL" });
    await s.post("/window", { handle: main });
  } finally {
    await closeHost(s, bin);
  }
});

// A server on 1420 for loopback's two addresses; `requests` lists the paths it was asked for.
async function portServer(body) {
  const requests = [];
  const servers = [];
  for (const host of ["127.0.0.1", "::1"]) {
    const server = createHttpServer((req, res) => {
      requests.push(req.url);
      res.setHeader("content-type", "text/html");
      res.end(body);
    });
    await new Promise((resolve, reject) => {
      server.once("error", reject);
      server.listen(1420, host, resolve);
    });
    servers.push(server);
  }
  return { requests, close: () => Promise.all(servers.map((s) => new Promise((r) => s.close(r)))) };
}

test("the test build keeps its embedded page with a server on 1420, and lets no page from there in", async (t) => {
  const server = await portServer("<!doctype html><p id=marker>not the till</p>");
  t.after(() => server.close());
  const s = await newSession(driver);
  try {
    await waitFor(() => signInShown(s), { timeout: 30000 });
    assert.equal(await s.get("/url"), "caisse://localhost/index.html");
    assert.deepEqual(server.requests, [], "the till asked the server on 1420 for nothing");

    // Sent there anyway, the window stays on the till: only its own pages may be its page.
    await s.post("/url", { url: `${DEV_ORIGIN}/` }).catch(() => undefined);
    assert.deepEqual(server.requests, ["/"], "the navigation reached the server");
    assert.equal(await s.get("/url"), "caisse://localhost/index.html");
    assert.equal(await s.run("done(!!document.querySelector('#marker'))"), false);
    assert.deepEqual(await s.invoke("frontend_ready"), { ok: true, value: null });
  } finally {
    await closeHost(s);
  }
});
