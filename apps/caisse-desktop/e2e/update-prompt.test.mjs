// The interface's update flows in the desktop host, against the backend and
// release-host stand-ins: a release found at sign-in, its prompt and snooze,
// a busy ticket, installing with progress and restarting on the new release,
// failed installs that leave the till as it was, the background throttle and
// the mandatory update after a 426. The host runs from a copy of the test build
// in a temporary folder; the "new release" is a copy that reports 1.115.0.
// Needs the fixed stand-in ports: runs inside a private network namespace.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { hostBinary, startHostSession, waitFor } from "./webdriver.mjs";
import { DEMO_OWNER, startStandIns } from "./support/stand-ins.mjs";
import { versionedCopy } from "./support/release-package.mjs";

const NOTES_MANY = Array.from({ length: 30 }, (_, i) => `• 🧾 Point ${i + 1} : changement numéro ${i + 1}`).join("\n");
const NOTES_115 = "• 🎁 Cartes cadeaux : vendues en caisse — à partir du menu Ventes.\n• Tickets : réimpression plus rapide";

let dir;
let binary;
let original;
let newer;
let standIns;

before(async () => {
  dir = mkdtempSync(join(tmpdir(), "caisse-update-ui-"));
  original = join(dir, "original");
  copyFileSync(hostBinary(), original);
  newer = versionedCopy(original, "1.114.0", "1.115.0", join(dir, "release-1.115.0"));
  standIns = await startStandIns({ workDir: join(dir, "release-host") });
});

after(async () => {
  await standIns?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

// Every test starts from the stand-ins' first state and the running release,
// untouched. Called by each test (a beforeEach would also run for subtests).
async function fresh() {
  await standIns.reset();
  binary = join(dir, "caisse-pelzo");
  copyFileSync(original, binary);
}

const sha256 = (path) => createHash("sha256").update(readFileSync(path)).digest("hex");
const id = (testId) => `[data-testid="${testId}"]`;

async function startHost(env = {}) {
  const { driver, s } = await startHostSession({ ...standIns.hostEnv(), ...env }, binary);
  const page = {
    s,
    // Runs a script in the page and answers its value.
    eval: (expr) => s.run(`done(${expr})`),
    has: (testId) => s.run(`done(!!document.querySelector('${id(testId)}'))`),
    text: (testId) => s.run(`done(document.querySelector('${id(testId)}')?.textContent ?? null)`),
    click: (testId) => s.run(`document.querySelector('${id(testId)}').click(); done(true)`),
    waitFor: (testId, timeout = 10000) => waitFor(() => page.has(testId), { timeout }),
    gone: (testId, timeout = 10000) => waitFor(async () => !(await page.has(testId)), { timeout }),
    async signIn(who = DEMO_OWNER) {
      await page.waitFor("sign-in-email");
      // Device settings outlive the host (a snooze among them): each test starts afresh.
      await s.run("localStorage.clear(); window.__oldPage = true; location.reload(); done(true)");
      // The old page's form can still be there for a moment: wait for the new one.
      await waitFor(() => s.run(`done(!window.__oldPage && !!document.querySelector('${id("sign-in-email")}'))`), {
        timeout: 20000,
      });
      await s.run(
        `const set = (sel, v) => {
          const el = document.querySelector(sel);
          Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(el, v);
          el.dispatchEvent(new Event("input", { bubbles: true }));
        };
        set('${id("sign-in-email")}', arguments[0]);
        set('${id("sign-in-password")}', arguments[1]);
        document.querySelector('${id("sign-in-submit")}').click();
        done(true);`,
        who.email,
        who.password,
      );
      // The frame loads after the sign-in screen; a loaded machine can take a while.
      await page.waitFor("top-bar", 30000);
    },
    async stop() {
      await s.del("/window").catch(() => undefined);
      await s.del().catch(() => undefined);
      await driver.stop();
      // A till restarted by an update is no longer the driver's: end it by its id.
      const left = runningFrom(binary);
      if (left) globalThis.process.kill(left.pid, "SIGTERM");
      await waitFor(() => !runningFrom(binary), { timeout: 10000 }).catch(() => undefined);
    },
  };
  return page;
}

const manifestRequests = async () => (await standIns.releases.log()).filter((e) => e.path === "/caisse/latest.json");
const packageRequests = async () => (await standIns.releases.log()).filter((e) => e.path.startsWith("/caisse/packages/"));

// The process now running from `binary`, if any, and whether its program is
// the file in place (not the replaced one, which Linux shows as deleted).
function runningFrom(path) {
  for (const pid of readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    try {
      const exe = readlinkSync(`/proc/${pid}/exe`);
      if (exe === path || exe === `${path} (deleted)`) return { pid: Number(pid), deleted: exe !== path };
    } catch {
      // gone, or not ours
    }
  }
  return null;
}

test("a release found at sign-in: digest, later, busy ticket, then install with progress and restart on it", async () => {
  await fresh();
  await standIns.releases.release({ version: "1.115.0", package: newer, notes: NOTES_115 });
  const host = await startHost();
  try {
    await host.signIn();
    await host.waitFor("update-prompt");
    assert.equal(await host.text("release-digest-intro"), "Vous êtes en 1.114. Voici ce qui change jusqu’à la 1.115.");
    assert.equal(await host.eval(`document.querySelectorAll('${id("release-digest-feature")}').length`), 1);
    assert.match(await host.text("release-digest-feature"), /Cartes cadeaux.*Vendues en caisse\..*À partir du menu Ventes/);

    // Later: the prompt closes for this release, the badge stays.
    await host.click("update-later");
    await host.gone("update-prompt");
    await host.waitFor("update-badge");
    const snooze = JSON.parse(await host.eval("localStorage.getItem('pelzo.update.snooze')"));
    assert.equal(snooze.version, "1.115.0");

    // A sale under way: the badge opens the prompt, install waits with its reason.
    await host.click("ticket-add-line");
    await host.click("update-badge");
    await host.waitFor("update-prompt");
    assert.equal(await host.text("update-install-blocked"), "Terminez ou videz le ticket en cours pour installer.");
    await host.click("update-install");
    await new Promise((r) => setTimeout(r, 500));
    assert.deepEqual(await packageRequests(), [], "nothing downloaded while the ticket is busy");

    // An empty ticket: install shows its progress, then the till restarts on the new release.
    await host.click("ticket-empty");
    await waitFor(async () => !(await host.has("update-install-blocked")));
    const before = runningFrom(binary);
    assert.ok(before && !before.deleted);
    await standIns.releases.mode("drip", { drip_bytes_per_s: Math.ceil(statSync(newer).size / 4) });
    await host.click("update-install");
    await host.waitFor("update-progress");
    const seen = await waitFor(
      async () => {
        const t = await host.text("update-progress-text").catch(() => null);
        return t && /^\d+ %$/.test(t) && t !== "0 %" && t !== "100 %" ? t : null;
      },
      { timeout: 10000, interval: 50 },
    );
    assert.match(seen, /^\d+ %$/);
    assert.match(await host.text("update-prompt"), /^Installation en cours/);
    assert.ok(await host.has("sales-installing"), "the sales screen is told an update installs");

    // From outside: the file in place is the release, and the restarted process runs it.
    await waitFor(() => sha256(binary) === sha256(newer), { timeout: 20000 });
    const after = await waitFor(() => {
      const r = runningFrom(binary);
      return r && !r.deleted ? r : null;
    }, { timeout: 20000 });
    assert.ok(after, "a till runs from the installed file");
    assert.equal((await packageRequests()).length, 1);
  } finally {
    await host.stop();
  }
  // The installed till answers the new version.
  const again = await startHost();
  try {
    assert.deepEqual(await again.s.invoke("app.version"), { ok: true, value: "1.115.0" });
  } finally {
    await again.stop();
  }
});

test("failed installs show the error, the retry runs afresh, and the running file is untouched", async (t) => {
  await fresh();
  await standIns.releases.release({ version: "1.115.0", package: newer, notes: NOTES_MANY });
  // The signature travels with the check: the sign-in check already reads the wrong one.
  await standIns.releases.mode("bad-signature");
  const installed = sha256(binary);
  // A download that crawls is given up after 2 s below 1 KiB/s (a minute in a release build).
  const host = await startHost({ CAISSE_TEST_LOW_SPEED_TIME_MS: "2000" });
  try {
    await host.signIn();
    await host.waitFor("update-prompt");
    await t.test("a long digest scrolls and counts the rows still below", async () => {
      const list = `document.querySelector('${id("release-digest-list")}')`;
      const [height, limit] = await host.eval(`[${list}.clientHeight, Math.min(innerHeight * 0.46, 420)]`);
      assert.ok(height <= limit + 0.5, `${height} within ${limit}`);
      const more = await host.text("release-digest-more");
      const hidden = Number(/^(\d+) nouveautés de plus en faisant défiler$/.exec(more)?.[1]);
      assert.ok(hidden > 0 && hidden < 30, more);
      await host.s.run(`const l = ${list}; l.scrollTop = l.scrollHeight; done(true)`);
      await waitFor(async () => !(await host.has("release-digest-more")));
    });
    // The crawl comes first: the presses after it show its download gave the update slot back.
    for (const [mode, options] of [
      ["drip", { drip_bytes_per_s: 200 }],
      ["bad-signature"],
      ["404"],
    ]) {
      await t.test(mode, async () => {
        await standIns.releases.mode(mode, options);
        const before = (await packageRequests()).length;
        await host.click("update-install");
        await host.waitFor("update-install-error", 30000);
        assert.equal(
          await host.text("update-install-error"),
          "L’installation a échoué. L’application n’a pas été modifiée, vous pouvez réessayer.",
        );
        assert.equal((await packageRequests()).length, before + 1, "each press downloads afresh");
        assert.ok(await host.has("update-install"), "install is offered again");
      });
    }
    assert.equal(sha256(binary), installed);
    assert.ok(runningFrom(binary) && !runningFrom(binary).deleted, "the till goes on from its own file");
    // A manifest that is not JSON: the settings' check says so, and its retry works.
    await standIns.releases.mode("not-json");
    await host.click("update-later");
    await host.eval("(location.hash = '#/settings/mises-a-jour', true)");
    await host.waitFor("updates-check");
    await host.click("updates-check");
    await host.waitFor("updates-error", 30000);
    assert.match(await host.text("updates-error"), /^Impossible de contacter le serveur de mise à jour/);
    await standIns.releases.mode("normal");
    await host.click("updates-check");
    await host.waitFor("updates-available", 30000);
    assert.ok(!(await host.has("update-prompt")), "a check in the settings never opens the prompt");
    await host.eval("(location.hash = '#/', true)");
    // Still usable: the ticket takes lines.
    await host.click("ticket-add-line");
    await waitFor(() => host.eval(`document.querySelectorAll('${id("ticket-line")}').length === 1`));
  } finally {
    await host.stop();
  }
});

test("ten announcements within 5 s after the sign-in check bring exactly one more check, 30 s after it", async () => {
  await fresh();
  await standIns.releases.release({ version: "1.114.0", package: original, notes: "• Rien : de neuf" });
  const host = await startHost();
  try {
    await host.signIn();
    const [first] = await waitFor(async () => {
      const log = await manifestRequests();
      return log.length === 1 ? log : null;
    });
    await standIns.releases.clearLog();
    const t0 = Date.parse(first.at);
    for (let i = 0; i < 10; i++) {
      await standIns.backend.emitUpdateAvailable();
      await new Promise((r) => setTimeout(r, 500));
    }
    const [second] = await waitFor(async () => {
      const log = await manifestRequests();
      return log.length > 0 ? log : null;
    }, { timeout: 40000, interval: 250 });
    const gap = Date.parse(second.at) - t0;
    assert.ok(gap >= 29_500 && gap < 33_000, `the merged check came ${gap} ms after the first`);
    await new Promise((r) => setTimeout(r, 3000));
    assert.equal((await manifestRequests()).length, 1);
    assert.ok(!(await host.has("update-prompt")) && !(await host.has("update-badge")), "nothing newer: nothing shown");
  } finally {
    await host.stop();
  }
});

test("a 426 raises the mandatory dialog: publishing, then the release, installed over a busy ticket", async () => {
  await fresh();
  // Only the running version is published at first.
  await standIns.releases.release({ version: "1.114.0", package: original, notes: "• Rien : de neuf" });
  const host = await startHost();
  try {
    await host.signIn();
    await host.click("ticket-add-line");
    await standIns.backend.mode("426");
    // Any token-bearing request now answers 426; the settings screen makes some.
    await host.eval("(location.hash = '#/settings/ticket', true)");
    await host.waitFor("update-required");
    assert.equal(
      await host.text("update-required-status"),
      "La mise à jour est en cours de publication. La caisse réessaie toute seule.",
    );
    // Not dismissible.
    await host.s.run("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })); done(true)");
    assert.ok(await host.has("update-required"));
    assert.ok(!(await host.has("update-badge")) && !(await host.has("update-prompt")));

    await standIns.releases.release({ version: "1.115.0", package: newer, notes: NOTES_115 });
    await host.waitFor("update-required-install", 40000);
    assert.ok(await host.has("release-digest"));
    await host.click("update-required-install");
    await waitFor(() => sha256(binary) === sha256(newer), { timeout: 30000 });
    await waitFor(() => {
      const r = runningFrom(binary);
      return r && !r.deleted;
    }, { timeout: 20000 });
  } finally {
    await host.stop();
  }
});
