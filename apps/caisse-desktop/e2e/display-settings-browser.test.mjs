// The customer-display settings page in a plain Chromium on the built page,
// against the backend stand-in: the display as a pop-up, the owner's edits
// with their live preview reaching the open display at once, the page's own
// refusals, a failed save, and a cashier's read-only view. Needs the fixed stand-in ports: runs inside a private
// network namespace.
import { test, before, after, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serveFolder } from "./support/http.mjs";
import { DEMO_CASHIER, DEMO_OWNER, startStandIns } from "./support/stand-ins.mjs";
import { leaveSettingsAsks } from "./support/browser.mjs";

const dist = fileURLToPath(new URL("../dist", import.meta.url));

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

const id = (testId) => `[data-testid="${testId}"]`;

async function openSettings(who = DEMO_OWNER, on = browser) {
  const context = await on.newContext({ viewport: { width: 1400, height: 1000 } });
  const page = await context.newPage();
  await page.goto(`${site.base}/index.html`);
  await page.fill(id("sign-in-email"), who.email);
  await page.fill(id("sign-in-password"), who.password);
  await page.click(id("sign-in-submit"));
  await page.waitForSelector(id("top-bar"));
  await page.evaluate(() => (location.hash = "#/settings/customer-display"));
  await page.waitForSelector(id("display-custom-section"));
  return { page, context, close: () => context.close() };
}

// What the preview's frame shows for a test id, or null.
const inPreview = (page, testId) =>
  page.evaluate(
    (t) =>
      document.querySelector('[data-testid="display-custom-preview-frame"]').contentDocument.querySelector(`[data-testid="${t}"]`)
        ?.textContent ?? null,
    testId,
  );

const puts = async () => (await standIns.backend.log()).filter((e) => e.method === "PUT" && e.path === "/establishments/me/customer-display");

test("the owner edits the texts and the review link, the preview follows, and saving changes the open display at once", async () => {
  const { page, context, close } = await openSettings();
  try {
    assert.equal(await page.isVisible(id("customer-display-enabled")), false, "no monitor choice in a browser");
    const [display] = await Promise.all([context.waitForEvent("page"), page.click(id("customer-display-open"))]);
    await display.waitForLoadState();
    assert.match(display.url(), /\/customer-display\.html$/);
    await display.waitForSelector(`${id("welcome-line-1")}:has-text("Bienvenue chez Cycles du Marché")`);

    await page.waitForSelector(id("display-custom-welcome_line_1"));
    assert.equal(await inPreview(page, "welcome-line-1"), "Bienvenue chez Cycles du Marché");
    await page.fill(id("display-custom-welcome_line_1"), "Bonjour et bienvenue");
    assert.equal(await inPreview(page, "welcome-line-1"), "Bonjour et bienvenue");

    // The thanks message's counter shows from its 32nd character on.
    await page.fill(id("display-custom-thanks_message"), "x".repeat(31));
    assert.doesNotMatch(await page.textContent(`.pz-field:has(${id("display-custom-thanks_message")})`), /31 \/ 40/);
    await page.fill(id("display-custom-thanks_message"), "Merci pour votre visite, à bientôt !");
    assert.match(await page.textContent(`.pz-field:has(${id("display-custom-thanks_message")})`), /36 \/ 40/);
    assert.equal(await page.getAttribute(id("display-custom-preview-frame"), "data-tab"), "thanks");

    // A caption without a link: refused by the page itself, no request.
    await page.fill(id("display-custom-review_caption"), "Laissez-nous un avis");
    await page.click(id("display-custom-review_url"));
    await page.click(id("display-custom-welcome_line_2"));
    await page.waitForSelector(id("display-custom-review_url-error"));
    assert.equal(await page.textContent(id("display-custom-review_url-error")), "Ajoutez le lien vers votre page d’avis.");
    await page.click(id("settings-save-all"));
    await page.waitForSelector(id("settings-save-stopped"));
    assert.deepEqual(await puts(), []);

    // Another scheme stays as typed and is refused; a bare address gets https.
    await page.fill(id("display-custom-review_url"), "ftp://avis.example/cycles");
    await page.click(id("display-custom-welcome_line_2"));
    assert.equal(await page.textContent(id("display-custom-review_url-error")), "L’adresse doit commencer par https:// et ne pas contenir d’espace.");
    await page.fill(id("display-custom-review_url"), "//g.page/r/cycles-du-marche");
    await page.click(id("display-custom-welcome_line_2"));
    assert.equal(await page.inputValue(id("display-custom-review_url")), "https://g.page/r/cycles-du-marche");
    assert.equal(await page.isVisible(id("display-custom-review_url-error")), false);
    await page.click(id("display-custom-preview-tab-thanks"));
    assert.equal(await inPreview(page, "thanks-text"), "Merci pour votre visite, à bientôt !");
    assert.notEqual(await inPreview(page, "review"), null, "the review code shows once the pair is complete");

    // Offering the QR receipt adds it to the receipt choice.
    await page.click(id("display-custom-offer_receipt_qr"));
    assert.equal(await page.getAttribute(id("display-custom-preview-frame"), "data-tab"), "ticket");
    assert.notEqual(await inPreview(page, "receipt-qr"), null);

    await page.click(id("settings-save-all"));
    await page.waitForSelector(id("settings-saved"));
    const stored = (await standIns.backend.state()).customer_display;
    assert.deepEqual(stored, {
      welcome_line_1: "Bonjour et bienvenue",
      welcome_line_2: "Bonne route !",
      thanks_message: "Merci pour votre visite, à bientôt !",
      review_url: "https://g.page/r/cycles-du-marche",
      review_caption: "Laissez-nous un avis",
      offer_self_entry: true,
      offer_language_menu: true,
      offer_receipt_email: true,
      offer_receipt_qr: true,
    });
    await display.waitForSelector(`${id("welcome-line-1")}:has-text("Bonjour et bienvenue")`, { timeout: 5000 });

    // Restoring the original texts stores nulls; the display's own wording returns.
    await page.click(id("display-custom-reset"));
    await page.click(id("settings-save-all"));
    await page.waitForFunction(() => !document.querySelector('[data-testid="display-custom-reset"]'));
    const reset = (await standIns.backend.state()).customer_display;
    assert.deepEqual(
      [reset.welcome_line_1, reset.welcome_line_2, reset.thanks_message, reset.review_url, reset.review_caption],
      [null, null, null, null, null],
    );
    await display.waitForSelector(`${id("welcome-line-1")}:not(:has-text("Bonjour et bienvenue"))`, { timeout: 5000 });
  } finally {
    await close();
  }
});

test("a draft survives a visit to another settings page; a failed save keeps it and says so", async () => {
  const { page, close } = await openSettings();
  try {
    await page.fill(id("display-custom-welcome_line_2"), "Atelier ouvert le samedi");
    await page.evaluate(() => (location.hash = "#/settings/ticket"));
    await page.waitForSelector(id("settings-page-ticket"));
    await page.evaluate(() => (location.hash = "#/settings/customer-display"));
    await page.waitForSelector(id("display-custom-welcome_line_2"));
    assert.equal(await page.inputValue(id("display-custom-welcome_line_2")), "Atelier ouvert le samedi");

    await standIns.backend.mode("fail");
    await page.click(id("settings-save-all"));
    await page.waitForSelector(id("display-custom-save-error"));
    assert.equal(await page.textContent(id("display-custom-save-error")), "L’enregistrement a échoué. Réessayez.");
    assert.equal(await page.inputValue(id("display-custom-welcome_line_2")), "Atelier ouvert le samedi");
    await standIns.backend.mode("normal");
    await page.click(id("settings-save-all"));
    await page.waitForSelector(id("settings-saved"));
    assert.equal((await standIns.backend.state()).customer_display.welcome_line_2, "Atelier ouvert le samedi");
  } finally {
    await close();
  }
});

test("what is typed while the display texts are being saved stays a draft, marked unsaved", async () => {
  const { page, close } = await openSettings();
  try {
    await page.fill(id("display-custom-welcome_line_1"), "Bonjour et bienvenue");
    await standIns.backend.hold("/establishments/me/customer-display");
    await page.click(id("settings-save-all"));
    await standIns.backend.waitForHeld(1);
    await page.fill(id("display-custom-thanks_message"), "Merci, à samedi !");
    await page.click(id("display-custom-offer_receipt_qr"));
    await standIns.backend.release();
    await page.waitForSelector(id("settings-saved"), { timeout: 15000 });

    const stored = (await standIns.backend.state()).customer_display;
    assert.deepEqual([stored.welcome_line_1, stored.thanks_message, stored.offer_receipt_qr], ["Bonjour et bienvenue", "Merci et à bientôt !", false]);
    assert.equal(await page.inputValue(id("display-custom-thanks_message")), "Merci, à samedi !", "the thanks typed during the save");
    assert.equal(await page.getAttribute(id("display-custom-offer_receipt_qr"), "data-state"), "checked", "the option turned on during the save");
    assert.equal(await page.inputValue(id("display-custom-welcome_line_1")), "Bonjour et bienvenue");
    assert.match(await page.textContent(id("settings-save-bar")), /1 modification non enregistrée/);

    await page.click(id("settings-save-all"));
    await page.waitForSelector(id("settings-save-all"), { state: "detached", timeout: 15000 });
    const again = (await standIns.backend.state()).customer_display;
    assert.deepEqual([again.welcome_line_1, again.thanks_message, again.offer_receipt_qr], ["Bonjour et bienvenue", "Merci, à samedi !", true]);
  } finally {
    await close();
  }
});

test("a display text typed back to its saved value is no change: leaving asks nothing", async () => {
  const { page, close } = await openSettings();
  try {
    await page.fill(id("display-custom-welcome_line_2"), "Bonne route et à bientôt !");
    await page.waitForSelector(id("settings-save-all"));
    await page.fill(id("display-custom-welcome_line_2"), "Bonne route !");
    await page.waitForSelector(id("settings-save-bar"), { state: "detached" });
    assert.equal(await leaveSettingsAsks(page), false, "the guard asked about work the save bar did not show");
  } finally {
    await close();
  }
});

test("a cashier sees the texts and options read-only, and nothing counts as unsaved", async () => {
  const { page, close } = await openSettings(DEMO_CASHIER);
  try {
    await page.waitForSelector(id("display-custom-readonly"));
    assert.equal(await page.textContent(id("display-custom-welcome_line_1")), "Bienvenue chez Cycles du Marché");
    assert.equal(await page.textContent(id("display-custom-review_url")), "-");
    assert.equal(await page.textContent(id("display-custom-offer_receipt_qr")), "Désactivé");
    assert.equal(await page.locator(`${id("display-custom-section")} input`).count(), 0);
    assert.equal(await page.isVisible(id("display-custom-reset")), false);
    assert.equal(await page.isVisible(id("settings-save-bar")), false);
    assert.equal(await inPreview(page, "welcome-line-1"), "Bienvenue chez Cycles du Marché");
  } finally {
    await close();
  }
});
