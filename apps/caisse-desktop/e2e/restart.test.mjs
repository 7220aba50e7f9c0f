// The host restarting itself through the process bridge, as the till does
// after an update: nothing of the old process keeps the LAN display's port,
// and the new process serves its tablets there again.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync, readlinkSync } from "node:fs";
import {
  alive,
  attachSession,
  displayWiringSettled,
  driverHostPid,
  newSession,
  openWindow,
  startDriver,
  waitFor,
} from "./webdriver.mjs";
import { openEvents } from "./support/lan-client.mjs";

let driver;
before(async () => {
  driver = await startDriver();
});
after(async () => {
  await driver?.stop();
});

const hostPid = () => driverHostPid(driver);

function inspectorAddress(pid) {
  const line = readFileSync(`/proc/${pid}/environ`, "utf8")
    .split("\0")
    .find((l) => l.startsWith("WEBKIT_INSPECTOR_SERVER="));
  return line.slice(line.indexOf("=") + 1);
}

// Inodes of the sockets listening on `port` (any address).
function listeningSockets(port) {
  const hex = port.toString(16).toUpperCase().padStart(4, "0");
  const inodes = [];
  for (const table of ["/proc/net/tcp", "/proc/net/tcp6"]) {
    for (const row of readFileSync(table, "utf8").split("\n").slice(1)) {
      const f = row.trim().split(/\s+/);
      if (f.length > 9 && f[1].endsWith(`:${hex}`) && f[3] === "0A") inodes.push(f[9]);
    }
  }
  return inodes;
}

// Every process holding the socket with this inode.
function holders(inode) {
  const out = [];
  for (const pid of readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    let fds = [];
    try {
      fds = readdirSync(`/proc/${pid}/fd`);
    } catch {
      continue;
    }
    for (const fd of fds) {
      try {
        if (readlinkSync(`/proc/${pid}/fd/${fd}`) === `socket:[${inode}]`) {
          out.push(Number(pid));
          break;
        }
      } catch {
        // gone meanwhile
      }
    }
  }
  return out;
}

test("after a restart the till serves its tablets on the same port again", async () => {
  const s = await newSession(driver);
  const pid = hostPid();
  const address = inspectorAddress(pid);
  let again;
  let attached;
  const streams = [];
  try {
    const key = "restart-key-0123456789abcdefghijklmnop";
    // With tablets off the page stops a server it finds at start: let it
    // do so before this test starts its own.
    await displayWiringSettled(s);
    const started = await s.invoke("lan_display_start", { secret: key, port: 0 });
    assert.equal(started.ok, true, JSON.stringify(started));
    const { port } = started.value;
    const before = await openEvents(port, key, "tabA");
    streams.push(before);
    assert.equal(before.status, 200);
    await waitFor(() => before.text.startsWith("retry: 2000"));

    // The reply never comes: the process replaces itself first.
    s.run("window.__CAISSE_SHELL__.invoke('process.restart', {}); done(true)").catch(() => undefined);
    // The tablet notices that the old server is gone, and nothing listens on its port.
    await waitFor(() => before.ended, { timeout: 15000 });
    await waitFor(() => listeningSockets(port).length === 0, { timeout: 5000 });
    await s.del().catch(() => undefined);

    // A second driver drives the restarted process through the inspector
    // address the first one gave it.
    attached = await startDriver({}, [`--target=${address}`]);
    again = await waitFor(() => attachSession(attached).catch(() => null), { timeout: 20000, interval: 250 });
    await waitFor(() => again.run("done(document.readyState === 'complete' && !!window.__CAISSE_SHELL__)"));
    assert.equal(hostPid(), pid, "the same process, restarted in place");
    await displayWiringSettled(again);
    const restarted = await again.invoke("lan_display_start", { secret: key, port });
    assert.deepEqual(restarted.ok && restarted.value.port, port, JSON.stringify(restarted));

    // The tablet reconnects under its id and is served.
    const after = await openEvents(port, key, "tabA");
    streams.push(after);
    assert.equal(after.status, 200);
    const frame = JSON.stringify({ v: 1, type: "snapshot", screen: { kind: "idle" } });
    assert.deepEqual(await again.invoke("lan_display_broadcast", { frame }), { ok: true, value: null });
    await waitFor(() => after.text.includes(`data:${frame}\n\n`));

    // A helper process started now (a second window) does not hold the port either.
    await openWindow(again, "customer-display", "customer-display.html");
    const [listener, ...others] = listeningSockets(port);
    assert.deepEqual(others, []);
    assert.deepEqual(holders(listener), [pid]);
  } finally {
    for (const st of streams) st.close();
    await again?.del("/window").catch(() => undefined);
    await again?.del().catch(() => undefined);
    await s.del().catch(() => undefined);
    await attached?.stop();
    await waitFor(() => !alive(pid), { timeout: 5000 }).catch(() => process.kill(pid, "SIGKILL"));
  }
});
