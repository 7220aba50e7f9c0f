// The forced update, the boot watchdog and the boot-failure screen's update
// button in the desktop host, against a release host on loopback. The host runs
// from a copy of the test build, so nothing here can replace the build itself.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readFileSync, readdirSync, statSync } from "node:fs";
import { closeHost, hostRunning, startHostSession, waitFor } from "./webdriver.mjs";
import { manifest } from "./support/http.mjs";
import { copyHost } from "./support/host-copy.mjs";
import { makeSigningKey } from "./support/minisign.mjs";

let copy;
let dir;
let binary;
let releases;
let key;

before(async () => {
  copy = await copyHost("caisse-update-e2e-");
  ({ dir, binary, releases, key } = copy);
});

after(async () => {
  await copy?.close();
});

function fingerprint(path) {
  const st = statSync(path);
  return { ino: st.ino, mtimeMs: st.mtimeMs, sha256: createHash("sha256").update(readFileSync(path)).digest("hex") };
}

// One host per scenario: its own driver, so the update settings are its own.
async function startHost(env = {}) {
  const { driver, s } = await startHostSession(
    { CAISSE_TEST_RELEASES_BASE: releases.base, CAISSE_TEST_UPDATE_PUBKEY: key.publicKeyBase64, ...env },
    binary,
  );
  return {
    s,
    async stop() {
      await closeHost(s, binary);
      await driver.stop();
    },
  };
}

const ready = (s) => waitFor(() => s.run("done(!!document.querySelector('[data-testid=sign-in]'))"));

// An ELF program for this machine: what a real package looks like here.
const program = readFileSync("/bin/true");

test("nothing newer than the running 1.114.0: false, and no package is asked for", async (t) => {
  releases.requests.length = 0;
  releases.route("/pkg.bin", { body: program });
  const signature = key.sign(program, "pkg.bin");
  const host = await startHost();
  try {
    for (const version of ["1.114.0", "1.113.9", "1.114.0-rc.1"]) {
      await t.test(version, async () => {
        releases.route("/latest.json", { body: manifest(version, { url: releases.url("/pkg.bin"), signature }) });
        const before = releases.hits("/latest.json");
        assert.deepEqual(await host.s.invoke("retry_update_now"), { ok: true, value: false });
        assert.equal(releases.hits("/latest.json"), before + 1);
      });
    }
    assert.equal(releases.hits("/pkg.bin"), 0);
    const asked = releases.requests.find((r) => r.path === "/latest.json");
    assert.equal(asked.method, "GET");
    assert.equal(asked.headers.accept, "application/json");
  } finally {
    await host.stop();
  }
});

test("a failed step is answered with its text, the next press runs afresh, nothing is replaced", async (t) => {
  releases.requests.length = 0;
  const other = makeSigningKey();
  const altered = Buffer.from(program);
  altered[altered.length - 1] ^= 1;
  const notAProgram = Buffer.from("a text file, not a program for this machine\n".repeat(100));
  const cases = [
    {
      name: "the package answers 404",
      platform: { url: releases.url("/gone.bin"), signature: key.sign(program, "gone.bin") },
      error: (e) => assert.equal(e, "Download request failed with status: 404 Not Found"),
    },
    {
      name: "no entry for this platform",
      platform: null,
      error: (e) => assert.match(e, /linux-x86_64/),
    },
    {
      name: "signed with another key",
      package: { body: program },
      platform: { url: releases.url("/other-key.bin"), signature: other.sign(program, "other-key.bin") },
      error: (e) => assert.match(e, /another key/),
    },
    {
      name: "changed after signing",
      package: { body: altered },
      platform: { url: releases.url("/altered.bin"), signature: key.sign(program, "altered.bin") },
      error: (e) => assert.match(e, /does not match/),
    },
    {
      // The right key, without Content-Length: the run gets as far as installing.
      name: "properly signed but not a program for this machine",
      package: { body: notAProgram, chunked: true },
      platform: { url: releases.url("/text.bin"), signature: key.sign(notAProgram, "text.bin") },
      error: (e) => assert.match(e, /not an installer for this system/),
    },
  ];
  const installed = fingerprint(binary);
  const host = await startHost();
  try {
    for (const c of cases) {
      await t.test(c.name, async () => {
        const path = c.platform && new URL(c.platform.url).pathname;
        if (c.package) releases.route(path, c.package);
        releases.route("/latest.json", { body: manifest("1.115.0", c.platform) });
        const answer = await host.s.invoke("retry_update_now");
        assert.equal(answer.ok, false, JSON.stringify(answer));
        c.error(answer.error);
        if (path) {
          const download = releases.requests.findLast((r) => r.path === path);
          assert.equal(download?.headers.accept, "application/octet-stream");
        }
      });
    }
    assert.equal(releases.hits("/latest.json"), cases.length, "every press ran a check of its own");
    assert.deepEqual(fingerprint(binary), installed);
    assert.deepEqual(readdirSync(dir), ["caisse-pelzo"], "no file left beside the application");
    assert.ok(hostRunning(binary));
  } finally {
    await host.stop();
    other.dispose();
  }
});

test("an interface that announced itself in time: the watchdog asks the release host nothing", async () => {
  releases.requests.length = 0;
  releases.route("/latest.json", { body: manifest("1.114.0") });
  const delay = 3000;
  const started = Date.now();
  const host = await startHost({ CAISSE_TEST_WATCHDOG_DELAY_MS: delay });
  try {
    await ready(host.s);
    assert.ok(Date.now() - started < delay, "the page was up before the deadline");
    await new Promise((r) => setTimeout(r, delay + 1000 - (Date.now() - started)));
    assert.deepEqual(releases.requests, []);
  } finally {
    await host.stop();
  }
});

// Clicks with the driver, as a person would.
async function click(s, selector) {
  const el = await s.post("/element", { using: "css selector", value: selector });
  await s.post(`/element/${Object.values(el)[0]}/click`);
}

// Empties #root as if the interface had never mounted, then raises an error.
const paintScreen = (s) =>
  s.run(`
    localStorage.removeItem("caisse.language");
    document.getElementById("root").replaceWith(Object.assign(document.createElement("div"), { id: "root" }));
    window.dispatchEvent(new ErrorEvent("error", { message: "" }));
    done([...document.querySelectorAll("#root button")].map((b) => b.textContent));`);

const statusLine = (s) => s.run("done(document.querySelector('#root span').textContent)");

test("the boot-failure screen's update button finds nothing newer", async () => {
  releases.requests.length = 0;
  releases.route("/latest.json", { body: manifest("1.114.0") });
  const host = await startHost();
  try {
    await ready(host.s);
    assert.deepEqual(await paintScreen(host.s), ["Rechercher une mise à jour", "Redémarrer"]);
    await click(host.s, "#root button");
    await waitFor(async () => (await statusLine(host.s)) === "Aucune mise à jour disponible.");
    assert.deepEqual(
      await host.s.run("const b = document.querySelector('#root button'); done([b.textContent, b.disabled])"),
      ["Rechercher une mise à jour", false],
    );
    assert.equal(releases.hits("/latest.json"), 1);
  } finally {
    await host.stop();
  }
});

test("past the deadline without the announcement, the watchdog's run is the only one", async () => {
  releases.requests.length = 0;
  let release;
  const held = new Promise((r) => (release = r));
  releases.route("/latest.json", { body: manifest("1.114.0"), hold: held });
  // No delay: the deadline passes while the page is still loading.
  const host = await startHost({ CAISSE_TEST_WATCHDOG_DELAY_MS: 0 });
  try {
    await releases.waitForHit("/latest.json");
    await ready(host.s);

    // The operator presses while the watchdog's check is still out.
    const t0 = Date.now();
    assert.deepEqual(await host.s.invoke("retry_update_now"), { ok: false, error: "UPDATE_ALREADY_RUNNING" });
    await paintScreen(host.s);
    await click(host.s, "#root button");
    await waitFor(async () => (await statusLine(host.s)) === "UPDATE_ALREADY_RUNNING");
    assert.ok(Date.now() - t0 < 5000, "refused at once");
    assert.equal(releases.hits("/latest.json"), 1);

    // Nothing newer: the watchdog's run ends quietly, the host stays up and
    // the next press runs.
    release();
    const next = await waitFor(async () => {
      const r = await host.s.invoke("retry_update_now");
      return r.ok || r.error !== "UPDATE_ALREADY_RUNNING" ? r : null;
    });
    assert.deepEqual(next, { ok: true, value: false });
    assert.equal(releases.hits("/latest.json"), 2);
    assert.ok(hostRunning(binary));
  } finally {
    release();
    await host.stop();
  }
});

test("a release host that never answers frees the update slot: each press is answered in time", async () => {
  releases.requests.length = 0;
  releases.route("/latest.json", { body: manifest("1.115.0"), hold: new Promise(() => undefined) });
  const installed = fingerprint(binary);
  const host = await startHost({ CAISSE_TEST_UPDATE_TIME_LIMIT_MS: 1500 });
  try {
    await ready(host.s);
    for (const press of [1, 2]) {
      const answer = await host.s.invoke("retry_update_now");
      assert.equal(answer.ok, false, JSON.stringify(answer));
      assert.match(answer.error, /^the release manifest could not be fetched: /, `press ${press}`);
      assert.equal(releases.hits("/latest.json"), press, "each press ran a check of its own");
    }
    assert.deepEqual(fingerprint(binary), installed);
    assert.ok(hostRunning(binary));
  } finally {
    await host.stop();
  }
});
