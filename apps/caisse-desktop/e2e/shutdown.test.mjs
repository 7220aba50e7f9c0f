// Closing the till while an update downloads from a server that trickles:
// the process ends soon after its window, not when the server is done.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { hostBinary, newSession, startDriver, waitFor } from "./webdriver.mjs";
import { manifest } from "./support/http.mjs";
import { makeSigningKey } from "./support/minisign.mjs";

let dir;
let binary;
let key;
let server;
let base;
let trickling = false;

before(async () => {
  // A copy, so that no update can ever replace the build itself.
  dir = mkdtempSync(join(tmpdir(), "caisse-shutdown-e2e-"));
  binary = join(dir, "caisse-pelzo");
  copyFileSync(hostBinary(), binary);
  key = makeSigningKey();
  server = createServer((req, res) => {
    if (req.url === "/latest.json") {
      const platform = { url: `${base}/pkg.bin`, signature: key.sign("never sent whole") };
      return res.writeHead(200, { "content-type": "application/json" }).end(manifest("1.115.0", platform));
    }
    // Two bytes every half second, for far longer than any test waits.
    res.writeHead(200, { "content-length": 10_000_000 });
    trickling = true;
    const timer = setInterval(() => res.write("xx"), 500);
    res.on("close", () => clearInterval(timer));
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  base = `http://127.0.0.1:${server.address().port}`;
});

after(async () => {
  server?.closeAllConnections();
  await new Promise((r) => server?.close(r) ?? r());
  key?.dispose();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

test("closing the till during a slow download ends the process within a few seconds", async () => {
  const driver = await startDriver({ CAISSE_TEST_RELEASES_BASE: base, CAISSE_TEST_UPDATE_PUBKEY: key.publicKeyBase64 });
  const s = await newSession(driver, binary);
  const pid = Number(execFileSync("pgrep", ["-P", String(driver.pid)]).toString().trim().split("\n")[0]);
  try {
    // The answer never comes: the download outlives the window.
    s.invoke("retry_update_now").catch(() => undefined);
    await waitFor(() => trickling);
    const closed = Date.now();
    // Not awaited: the driver's answer may wait for the process itself.
    s.del("/window").catch(() => undefined);
    const ended = await waitFor(() => !alive(pid), { timeout: 8000, interval: 50 }).catch(() => false);
    assert.ok(ended && Date.now() - closed < 4000, `the process was still alive ${Date.now() - closed} ms after its window`);
  } finally {
    if (alive(pid)) process.kill(pid, "SIGKILL");
    await s.del().catch(() => undefined);
    await driver.stop();
  }
});
