// The command bridge of the real host under a till's day of use: a long run
// of calls, and frames of the page that must not be heard.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { createServer as createTcpServer } from "node:net";
import { newSession, startDriver, waitFor } from "./webdriver.mjs";

let driver;
before(async () => {
  driver = await startDriver();
});
after(async () => {
  await driver?.stop();
});

// A till polls the LAN status every few seconds and prints all day: the
// engine used to abort somewhere between 17 000 and 122 000 replies.
test("the host answers 200 000 inline calls and lives", async () => {
  const s = await newSession(driver);
  try {
    await s.post("/timeouts", { script: 300000 });
    const total = 200000;
    const batch = 25000;
    for (let sent = 0; sent < total; sent += batch) {
      const r = await s.run(
        `const [count] = arguments;
         let left = count, bad = null;
         const lane = async () => {
           while (left > 0 && !bad) {
             left--;
             const v = await window.__CAISSE_SHELL__.invoke("lan_display_status");
             if (!v || v.running !== false) bad = JSON.stringify(v);
           }
         };
         await Promise.all(Array.from({ length: 16 }, lane));
         done(bad ?? "ok");`,
        batch,
      );
      assert.equal(r, "ok", `after ${sent} calls`);
    }
    assert.deepEqual(await s.invoke("frontend_ready"), { ok: true, value: null });
  } finally {
    await s.del();
  }
});

// Calls longer than one message travel in parts; what arrives must be the
// call as sent, to the byte and to the character.
test("large calls arrive whole: a 1 MiB print, and text whose parts split a character pair", async () => {
  const s = await newSession(driver);
  const got = [];
  const sink = createTcpServer((socket) => {
    const chunks = [];
    socket.on("data", (d) => chunks.push(d));
    socket.on("end", () => got.push(Buffer.concat(chunks)));
  });
  await new Promise((r) => sink.listen(0, "127.0.0.1", r));
  try {
    const size = 1 << 20;
    const expected = Buffer.from(Array.from({ length: size }, (_, i) => (i * 31 + (i >> 10)) & 255));
    const printed = await s.run(
      `const [size, port] = arguments;
       const bytes = Array.from({ length: size }, (_, i) => (i * 31 + (i >> 10)) & 255);
       const shell = window.__CAISSE_SHELL__;
       const job = shell.invoke("print_raw", { target: { kind: "network", host: "127.0.0.1", port }, bytes });
       const status = await shell.invoke("lan_display_status");
       done({ print: await job, running: status.running });`,
      size,
      sink.address().port,
    );
    assert.deepEqual(printed, { print: null, running: false });
    await waitFor(() => got.length === 1);
    assert.ok(got[0].equals(expected), `the sink got ${got[0].length} bytes, not the ones sent`);

    const echoed = await s.run(`
      const shell = window.__CAISSE_SHELL__;
      const db = "sqlite:e2e-bridge-parts.db", query = "SELECT ? AS t";
      await shell.invoke("sql.load", { db });
      // Place a part boundary inside a surrogate pair of the encoded call.
      const head = JSON.stringify({ cmd: "sql.select", args: { db, query, values: [""] } }).indexOf('[""]') + 2;
      const pad = "é".repeat((262144 - head) % 2 === 0 ? 1 : 2);
      const text = pad + "😀€a".repeat(200000);
      const rows = await shell.invoke("sql.select", { db, query, values: [text] });
      done(rows.length === 1 && rows[0].t === text ? "same" : "changed: " + String(rows[0] && rows[0].t).slice(262100 - head, 262200 - head));`);
    assert.equal(echoed, "same");
  } finally {
    await s.del();
    sink.close();
  }
});

// The page's policy lets it frame this origin; nothing the frame posts may
// reach the host.
async function frameOrigin(body) {
  const server = createServer((_, res) => res.writeHead(200, { "content-type": "text/html" }).end(body));
  try {
    await new Promise((resolve, reject) => {
      server.once("error", reject);
      server.listen(3000, "localhost", resolve);
    });
    return server;
  } catch {
    return null;
  }
}

test("a cross-origin frame of the till page cannot post to the bridge", async (t) => {
  const frame = await frameOrigin(`<!doctype html><script>
    (async () => {
      const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.caisse;
      let heard = "no handler";
      if (handler) {
        try { heard = await handler.postMessage({ key: "", call: '{"cmd":"lan_display_status"}' }); }
        catch (e) { heard = "rejected: " + e; }
      }
      parent.postMessage({ frame: "probe", heard, shell: typeof window.__CAISSE_SHELL__ }, "*");
    })();
  </script>`);
  if (!frame) return t.skip("localhost:3000 is taken: run the end-to-end tests in a private network namespace");
  const s = await newSession(driver).catch((e) => {
    frame.close();
    throw e;
  });
  try {
    const seen = await s.run(`
      const got = new Promise((resolve) => window.addEventListener("message", (e) => {
        if (e.data && e.data.frame === "probe") resolve(e.data);
      }));
      const f = document.createElement("iframe");
      f.src = "http://localhost:3000/probe.html";
      document.body.append(f);
      done(await Promise.race([got, new Promise((r) => setTimeout(() => r("no answer from the frame"), 8000))]));`);
    assert.deepEqual(seen, { frame: "probe", heard: "no handler", shell: "undefined" });
    // The till page itself is still heard.
    assert.equal((await s.invoke("lan_display_status")).ok, true);
  } finally {
    await s.del();
    frame.closeAllConnections();
    await new Promise((r) => frame.close(r));
  }
});
