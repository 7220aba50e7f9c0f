// A page-driven install followed by the process bridge's restart, in the
// desktop host run from a copy of the test build in a temporary folder. The
// new release is the same build reporting 1.115.0; the restarted process is
// seen from outside: its executable and the version it announces to the
// release host. Then packages as the release-host stand-in signs them (it
// takes port 9000, so the file runs in a private network namespace, as
// `./caisse test` does).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { execFileSync } from "node:child_process";
import { copyFileSync, readFileSync, readlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { hostBinary, newSession, startDriver, waitFor } from "./webdriver.mjs";
import { manifest } from "./support/http.mjs";
import { copyHost } from "./support/host-copy.mjs";
import { startReleaseHost as startReleaseStandIn } from "../stand-ins/release-host/server.mjs";

let copy;
let dir;
let binary;
let releases;
let key;

before(async () => {
  copy = await copyHost("caisse-update-restart-e2e-");
  ({ dir, binary, releases, key } = copy);
});

after(async () => {
  await copy?.close();
});

// The test build reporting 1.115.0 instead of 1.114.0, changed in place: the
// text in its data, and the two overlapping 4-byte stores ("1.11", "14.0")
// the compiler writes for a short string built from the constant.
function buildReporting115() {
  const bytes = readFileSync(hostBinary());
  let patched = 0;
  const replaceAll = (from, to, ok = () => true) => {
    for (let at = bytes.indexOf(from); at !== -1; at = bytes.indexOf(from, at + 1)) {
      if (!ok(at)) continue;
      to.copy(bytes, at);
      patched++;
    }
  };
  replaceAll(Buffer.from("\x001.114.0\x00"), Buffer.from("\x001.115.0\x00"));
  const head = Buffer.from("1.11");
  replaceAll(Buffer.from("14.0"), Buffer.from("15.0"), (at) => {
    const before = bytes.subarray(Math.max(0, at - 64), at);
    return before.includes(head) && bytes[at + 4] !== 0x00;
  });
  assert.ok(patched > 0, "the test build carries its version");
  return bytes;
}

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

// The host started by this test's driver: the one process running our copy.
function hostPid() {
  try {
    const pids = execFileSync("pgrep", ["-f", "-x", binary]).toString().trim().split("\n");
    return pids.length === 1 ? Number(pids[0]) : null;
  } catch {
    return null;
  }
}

const announced = (version) =>
  releases.requests.filter((r) => r.path === "/latest.json" && r.headers["user-agent"] === `caisse-pelzo/${version}`);

test("a page install, then process.restart: the till comes back on the new version", async () => {
  const newBuild = buildReporting115();
  const packagePath = "/packages/caisse-pelzo-1.115.0";
  releases.route("/latest.json", { body: manifest("1.114.0") });

  // The watchdog runs the forced update at once in every process of this
  // host, so each one announces its version to the release host.
  const driver = await startDriver({
    CAISSE_TEST_RELEASES_BASE: releases.base,
    CAISSE_TEST_UPDATE_PUBKEY: key.publicKeyBase64,
    CAISSE_TEST_WATCHDOG_DELAY_MS: 0,
  });
  let pid = null;
  let s;
  try {
    s = await newSession(driver, binary);
    pid = await waitFor(hostPid);
    await waitFor(() => announced("1.114.0").length === 1);
    // The watchdog's run has ended once a press is not refused.
    await waitFor(async () => (await s.invoke("retry_update_now")).ok);

    releases.route("/latest.json", {
      body: manifest("1.115.0", {
        url: releases.url(packagePath),
        signature: key.sign(newBuild, "caisse-pelzo-1.115.0"),
      }),
    });
    releases.route(packagePath, { body: newBuild });
    const found = await s.invoke("updater.check");
    assert.equal(found.ok, true, JSON.stringify(found));
    assert.equal(found.value.version, "1.115.0");
    const installed = await s.invoke("updater.download_and_install", { rid: found.value.rid, channel: "progress" });
    assert.deepEqual(installed, { ok: true, value: null });
    assert.equal(sha256(readFileSync(binary)), sha256(newBuild));

    // Until the restart nothing installs again: not a second page flow, not the forced update.
    const other = await s.invoke("updater.check");
    assert.deepEqual(await s.invoke("updater.download_and_install", { rid: other.value.rid }), {
      ok: false,
      error: "UPDATE_ALREADY_RUNNING",
    });
    assert.deepEqual(await s.invoke("retry_update_now"), { ok: false, error: "UPDATE_ALREADY_RUNNING" });
    assert.equal(releases.hits(packagePath), 1);

    // The restart never answers: the process is replaced.
    s.invoke("process.restart").catch(() => undefined);
    await waitFor(() => announced("1.115.0").length > 0, { timeout: 30000 }).catch(() => {
      const seen = releases.requests.map((r) => `${r.path} ${r.headers["user-agent"]}`);
      assert.fail(`the restarted till never announced 1.115.0; requests: ${seen.join(", ")}`);
    });
    assert.equal(hostPid(), pid, "the same process, re-executed");
    assert.equal(readlinkSync(`/proc/${pid}/exe`), binary, "running the installed file, not the replaced one");
    assert.equal(releases.hits(packagePath), 1, "the new version found nothing to install");
  } finally {
    await s?.del().catch(() => undefined);
    await driver.stop();
    if (pid && hostPid() === pid) process.kill(pid, "SIGKILL");
    await waitFor(() => hostPid() === null);
  }
});

test("packages the release-host stand-in publishes install; a signature naming no file is refused", async (t) => {
  const standIn = await startReleaseStandIn({ port: 9000, workDir: join(dir, "stand-in") });
  const control = (path, body) =>
    fetch(`${standIn.url}${path}`, { method: "POST", body: JSON.stringify(body) }).then((r) => r.json());
  const packageFile = join(dir, "new-build");
  writeFileSync(packageFile, buildReporting115());
  copyFileSync(hostBinary(), binary);
  const driver = await startDriver({
    CAISSE_TEST_RELEASES_BASE: `${standIn.url}/caisse`,
    CAISSE_TEST_UPDATE_PUBKEY: standIn.publicKey,
  });
  let s;
  try {
    s = await newSession(driver, binary);
    const cases = [
      {
        name: "a trusted comment of its own, naming no file",
        release: { trusted_comment: "caisse-pelzo 1.115.0" },
        error: /does not name its file/,
      },
      { name: "the default release", release: {}, error: null },
    ];
    for (const c of cases) {
      await t.test(c.name, async () => {
        const before = sha256(readFileSync(binary));
        await control("/__control/release", { version: "1.115.0", package: packageFile, ...c.release });
        const found = await s.invoke("updater.check");
        assert.equal(found.value?.version, "1.115.0", JSON.stringify(found));
        const installed = await s.invoke("updater.download_and_install", { rid: found.value.rid });
        if (c.error) {
          assert.equal(installed.ok, false);
          assert.match(installed.error, c.error);
          assert.equal(sha256(readFileSync(binary)), before);
        } else {
          assert.deepEqual(installed, { ok: true, value: null });
          assert.equal(sha256(readFileSync(binary)), sha256(readFileSync(packageFile)));
        }
      });
    }
  } finally {
    await s?.del().catch(() => undefined);
    await driver.stop();
    await standIn.close();
  }
});
