// No drop and no navigation takes the till window away from the host's own
// pages: real drags from another application under Xvfb, real page loads.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { newSession, startDriver, waitFor } from "./webdriver.mjs";

let driver;
before(async () => {
  driver = await startDriver();
});
after(async () => {
  await driver?.stop();
});

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A loopback site that records every request it gets.
async function site() {
  const requests = [];
  const server = createServer((req, res) => {
    requests.push(req.url);
    res.writeHead(200, { "content-type": "text/html" }).end("<!doctype html><title>elsewhere</title>elsewhere");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    close: () => new Promise((r) => (server.closeAllConnections(), server.close(r))),
  };
}

// Another application's window offering `uri`, dragged with the pointer onto
// the till window and released there.
async function dragOnto(uri, to) {
  const source = spawn("/usr/bin/python3", [new URL("./support/drag-source.py", import.meta.url).pathname, uri], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  try {
    let out = "";
    source.stdout.on("data", (d) => (out += d));
    const from = await waitFor(() => /ready (\d+) (\d+)/.exec(out)?.slice(1).map(Number));
    const xdo = (...args) => execFileSync("xdotool", args.map(String));
    xdo("mousemove", from[0], from[1]);
    await sleep(150);
    xdo("mousedown", 1);
    // Past the drag threshold first, then across to the target in steps.
    for (let i = 1; i <= 12; i++) {
      xdo("mousemove", from[0] + ((to.x - from[0]) * i) / 12, from[1] + ((to.y - from[1]) * i) / 12);
      await sleep(40);
    }
    await sleep(300);
    xdo("mouseup", 1);
    await waitFor(() => out.includes("drag-end"), { timeout: 5000 });
  } finally {
    source.kill();
  }
}

test("a file or a link dropped on the till raises the drag-drop event and leaves the page in place", async () => {
  const s = await newSession(driver);
  const elsewhere = await site();
  const folder = mkdtempSync(join(tmpdir(), "caisse-drop-"));
  const file = join(folder, "dropped.html");
  writeFileSync(file, "<!doctype html><title>dropped</title>dropped");
  try {
    await waitFor(() => s.run("done(!!document.querySelector('[data-testid=sign-in]'))"));
    await s.run(`
      window.__drops = [];
      await window.__CAISSE_SHELL__.listen("window:drag-drop", (p) => window.__drops.push(p));
      done(true);`);
    const rect = await s.get("/window/rect");
    const target = { x: rect.x + 300, y: rect.y + 300 };
    for (const [n, uri] of [`file://${file}`, elsewhere.url].entries()) {
      await dragOnto(uri, target);
      await waitFor(() => s.run(`done(window.__drops?.length === ${n + 1})`), { timeout: 5000 });
      assert.equal(await s.get("/url"), "caisse://localhost/index.html", uri);
      assert.deepEqual(await s.run("done(window.__drops.at(-1))"), { label: "main" });
    }
    assert.deepEqual(elsewhere.requests, [], "the dropped link was never fetched");
    assert.equal((await s.invoke("lan_display_status")).ok, true);
  } finally {
    await s.del();
    await elsewhere.close();
  }
});

test("the page cannot navigate its window to another address", async () => {
  const s = await newSession(driver);
  const elsewhere = await site();
  try {
    for (const address of [elsewhere.url, "file:///etc/hostname", "data:text/html,elsewhere", "about:blank"]) {
      await s.run(`setTimeout(() => { location.href = ${JSON.stringify(address)}; }); done(true);`);
      await sleep(700);
      assert.equal(await s.get("/url"), "caisse://localhost/index.html", address);
      assert.deepEqual(await s.invoke("frontend_ready"), { ok: true, value: null }, address);
    }
    // A reload of the till's own page still works.
    await s.run("setTimeout(() => location.reload()); done(true);");
    await waitFor(() => s.run("done(document.readyState === 'complete' && !!window.__CAISSE_SHELL__)"));
  } finally {
    await s.del();
    await elsewhere.close();
  }
});
