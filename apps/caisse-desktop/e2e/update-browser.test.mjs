// The update screens in a plain Chromium on the built page, against the
// backend and release-host stand-ins: the release history of the updates
// settings, the mandatory dialog after a 426 without a host bridge, and the
// browser's fallbacks (no badge, checks that fail politely).
// Needs the fixed stand-in ports: runs inside a private network namespace.
import { test, before, after, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serveFolder } from "./support/http.mjs";
import { DEMO_CASHIER, DEMO_OWNER, startStandIns } from "./support/stand-ins.mjs";

const dist = fileURLToPath(new URL("../dist", import.meta.url));
const id = (testId) => `[data-testid="${testId}"]`;

let browser;
let site;
let standIns;

before(async () => {
  standIns = await startStandIns();
  site = await serveFolder(dist);
  browser = await chromium.launch({ executablePath: "/usr/bin/chromium" });
});

after(async () => {
  await browser?.close();
  await site?.close();
  await standIns?.close();
});

beforeEach(async () => {
  await standIns.reset();
});

async function openTill(hash = "") {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${site.base}/index.html${hash}`);
  await page.waitForSelector(`${id("sign-in-email")}, ${id("till-frame")}`);
  return { page, close: () => context.close() };
}

async function signIn(page, who = DEMO_OWNER) {
  await page.fill(id("sign-in-email"), who.email);
  await page.fill(id("sign-in-password"), who.password);
  await page.click(id("sign-in-submit"));
  await page.waitForSelector(id("top-bar"));
}

const HISTORY = {
  versions: [
    { version: "1.113.0", date: "2026-10-02", notes: "• Rapports : export CSV" },
    {
      version: "1.114.0",
      date: "2026-11-14",
      notes: "Caisse\n• 🎁 Cartes cadeaux : vendues en caisse\n\n• Tickets : plus lisibles",
      details: "Détail des cartes cadeaux",
    },
    { version: "1.112.0", date: "2026-09-01", notes: "Corrections", details: null },
    { version: "1.111.0", date: 20260801, notes: "date illisible : ignorée" },
  ],
};

test("the updates settings list the release history newest first, each with its details", async () => {
  // The release host publishes the history; the section does not check by itself.
  const file = fileURLToPath(new URL("../package.json", import.meta.url));
  await standIns.releases.release({ version: "1.114.0", package: file, history: HISTORY });
  const { page, close } = await openTill();
  try {
    await signIn(page, DEMO_CASHIER);
    await page.evaluate(() => (location.hash = "#/settings/mises-a-jour"));
    await page.waitForSelector(id("release-history"));
    const entries = page.locator(id("release-history-entry"));
    assert.deepEqual(
      await entries.evaluateAll((els) => els.map((e) => e.querySelector("strong").textContent)),
      ["1.114.0", "1.113.0", "1.112.0"],
      "well-formed entries only, a null details kept",
    );
    const first = entries.first();
    assert.match(await first.textContent(), /2026-11-14/);
    assert.equal(await first.locator("strong").nth(1).textContent(), "Caisse", "a heading line");
    await first.locator(id("release-notes-details-toggle")).click();
    assert.equal(await first.locator(id("release-notes-details")).textContent(), "Détail des cartes cadeaux");
    assert.equal(await page.locator(id("release-notes-details-toggle")).count(), 1, "no toggle for a null details");
    // Columns: the version's 168 wide, the notes' at most 680.
    const widths = await first.evaluate((e) => [...e.children].map((c) => c.getBoundingClientRect().width));
    assert.equal(widths[0], 168);
    assert.ok(widths[1] <= 680);

    // No check on mount; outside the desktop application a check cannot reach the updater.
    assert.equal(await page.locator(id("updates-up-to-date")).count(), 0);
    assert.equal(await page.locator(id("updates-installed-version")).count(), 0, "no version outside the host");
    await page.click(id("updates-check"));
    await page.waitForSelector(id("updates-error"));
    assert.equal(
      await page.textContent(id("updates-error")),
      "Impossible de contacter le serveur de mise à jour. Vérifiez votre connexion internet.",
    );
    // Once a day through the cache: a second visit reads no new file.
    const reads = (await standIns.releases.log()).filter((e) => e.path === "/caisse/history.json").length;
    await page.evaluate(() => (location.hash = "#/"));
    await page.evaluate(() => (location.hash = "#/settings/mises-a-jour"));
    await page.waitForSelector(id("release-history"));
    assert.equal((await standIns.releases.log()).filter((e) => e.path === "/caisse/history.json").length, reads);
  } finally {
    await close();
  }
});

test("a history that is missing or broken only hides the list", async (t) => {
  for (const mode of ["404", "not-json"]) {
    await t.test(mode, async () => {
      await standIns.releases.mode(mode);
      const { page, close } = await openTill();
      try {
        await signIn(page);
        await page.evaluate(() => (location.hash = "#/settings/mises-a-jour"));
        await page.waitForSelector(id("updates-check"));
        await standIns.releases.log().then((log) =>
          assert.ok(log.some((e) => e.path === "/caisse/history.json"), "the file was asked for"),
        );
        assert.equal(await page.locator(id("release-history")).count(), 0);
      } finally {
        await close();
      }
    });
  }
});

test("a 426 covers the till with the mandatory dialog, which keeps retrying without a bridge", async () => {
  const { page, close } = await openTill();
  try {
    await signIn(page);
    // A payment under way holds the dialog back until it ends.
    await page.click(id("ticket-add-line"));
    await page.click(id("ticket-payment-open"));
    await standIns.backend.mode("426");
    await page.evaluate(() => (location.hash = "#/settings/ticket"));
    await standIns.backend.waitForRequest((e) => e.status === 426);
    await page.waitForTimeout(300);
    assert.equal(await page.locator(id("update-required")).count(), 0, "hidden while a payment is in flight");
    await page.evaluate(() => (location.hash = "#/"));
    await page.click(id("ticket-payment-close"));

    const dialog = page.locator(id("update-required"));
    await dialog.waitFor();
    assert.equal(await dialog.evaluate((e) => e.style.width), "560px");
    assert.match(await dialog.textContent(), /Mise à jour nécessaire/);
    // Outside the host the check fails: the offline text, and a retry that works.
    await page.waitForSelector(`${id("update-required-status")}:has-text("Impossible de joindre le serveur")`);
    await page.click(id("update-required-retry"));
    await page.waitForSelector(`${id("update-required-retry")}:not([disabled])`);
    await page.keyboard.press("Escape");
    await page.mouse.click(5, 5);
    assert.equal(await dialog.count(), 1, "neither Escape nor a press outside closes it");
    assert.equal(await page.locator(id("update-badge")).count(), 0);

    // The flag lives as long as the page: signing out leaves the dialog over sign-in.
    await page.evaluate(() => sessionStorage.clear());
    await page.reload();
    await page.waitForSelector(id("sign-in-email"));
    assert.equal(await dialog.count(), 0, "a new page starts without the flag");
  } finally {
    await close();
  }
});

test("in a browser nothing offers an update: no badge at sign-in or on the realtime announcement", async () => {
  const file = fileURLToPath(new URL("../package.json", import.meta.url));
  await standIns.releases.release({ version: "1.115.0", package: file });
  const { page, close } = await openTill();
  try {
    await signIn(page);
    await standIns.backend.emitUpdateAvailable();
    await page.waitForTimeout(500);
    assert.equal(await page.locator(`${id("update-badge")}, ${id("update-prompt")}`).count(), 0);
    assert.equal(
      (await standIns.releases.log()).filter((e) => e.path === "/caisse/latest.json").length,
      0,
      "the page never asks for the manifest itself",
    );
  } finally {
    await close();
  }
});
