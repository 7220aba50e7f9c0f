// The till shell in a plain Chromium on the built page, against the backend
// stand-in: sign-in, the settings routes, saving and discarding, the leave
// guard, a refused till version, a session that ends, a backend that goes away.
// Needs the fixed stand-in ports: runs inside a private network namespace.
import { test } from "node:test";
import assert from "node:assert/strict";
import { byTestId as id, chromiumSuite, leaveSettingsAsks, signInPage } from "./support/browser.mjs";
import { DEMO_CASHIER, DEMO_OWNER, startStandIns } from "./support/stand-ins.mjs";

const web = chromiumSuite();

const openTill = (hash = "", viewport = undefined) =>
  web.open(`/index.html${hash}`, { ready: `${id("sign-in")}, ${id("till-frame")}`, viewport });

const signIn = (page, who = DEMO_OWNER) => signInPage(page, who);

const signedIn = (page, who = DEMO_OWNER) => signInPage(page, who, { landing: "top-bar" });

const text = (page, testId) => page.textContent(id(testId));
const footerField = id("ticket-footer-input");

async function storedFooter() {
  return (await web.standIns.backend.state()).legal.receipt_footer;
}

// Waits for a field to hold `value`, saying what it held instead.
async function fieldShows(page, selector, value, timeout = 15000) {
  try {
    await page.waitForFunction(([sel, v]) => document.querySelector(sel)?.value === v, [selector, value], { timeout });
  } catch {
    assert.fail(`${selector} still held ${JSON.stringify(await page.inputValue(selector))}, not ${JSON.stringify(value)}, after ${timeout} ms`);
  }
}

// The footer's save has ended once its button reads "Enregistrer" again.
const footerSaveEnded = (page) => page.waitForSelector(`${id("ticket-footer-save")}:text-is("Enregistrer")`, { timeout: 15000 });

test("a wrong password is refused; the right one opens the frame, which a reload keeps and sign-out ends", async () => {
  const { page, close } = await openTill();
  try {
    await signIn(page, { ...DEMO_OWNER, password: "wrong" });
    assert.equal(await page.textContent(id("sign-in-error")), "Adresse e-mail ou mot de passe incorrect.");
    assert.equal(await page.inputValue(id("sign-in-password")), "", "the wrong password is cleared");

    await signedIn(page);
    await page.waitForSelector(`${id("till-title")}:has-text("Cycles du Marché")`);
    assert.equal(await text(page, "top-bar-operator"), "Camille");
    assert.ok(await page.isVisible(id("sales-stand-in")));
    // Amounts are laid out in the shop's currency.
    await page.click(id("ticket-add-line"));
    assert.match(await text(page, "ticket-total"), /8,90\u202f€/);

    await page.reload();
    await page.waitForSelector(id("top-bar"));

    const token = await page.evaluate(() => JSON.parse(sessionStorage.getItem("pelzo.caisse.session")).token);
    await page.click(id("sign-out"));
    await page.waitForSelector(id("sign-in"));
    await web.standIns.backend.waitForRequest((e) => e.method === "POST" && e.path === "/auth/sign-out");
    const after = await fetch(`${web.standIns.backendUrl}/auth/me`, { headers: { Authorization: `Bearer ${token}` } });
    assert.equal(after.status, 401, "the token is revoked on the backend");
    await page.reload();
    await page.waitForSelector(id("sign-in"));
  } finally {
    await close();
  }
});

test("every settings route opens its page from the address and from the list", async () => {
  const { page, close } = await openTill();
  try {
    await signedIn(page);
    await page.click(id("nav-settings"));
    // The settings alone open the first page.
    await page.waitForSelector(id("settings-page-printer"));
    assert.equal(new URL(page.url()).hash, "#/settings/printer");
    for (const segment of ["ticket", "customer-display", "mises-a-jour", "printer"]) {
      await page.click(id(`settings-nav-${segment}`));
      await page.waitForSelector(id(`settings-page-${segment}`));
    }
    assert.deepEqual(
      await page.$$eval('[data-testid^="settings-group-"]', (groups) =>
        groups.map((g) => [g.dataset.testid, [...g.querySelectorAll("a")].map((a) => a.dataset.testid)]),
      ),
      [
        ["settings-group-checkout", ["settings-nav-printer", "settings-nav-ticket", "settings-nav-customer-display"]],
        ["settings-group-app", ["settings-nav-mises-a-jour"]],
      ],
    );
    await page.goto(`${web.site.base}/index.html#/settings/mises-a-jour`);
    await page.waitForSelector(id("settings-page-mises-a-jour"));
    await page.goto(`${web.site.base}/index.html#/settings/nowhere`);
    await page.waitForSelector(id("settings-unknown-page"));
    await page.click(id("nav-sales"));
    await page.waitForSelector(id("sales-stand-in"));
  } finally {
    await close();
  }
});

test("the receipt footer is saved trimmed, and emptied to nothing", async () => {
  const { page, close } = await openTill("#/settings/ticket");
  try {
    await signedIn(page);
    await page.waitForSelector(footerField);
    assert.equal(await page.inputValue(footerField), "Merci de votre visite !");
    assert.equal(await page.isDisabled(id("ticket-footer-save")), true, "nothing to save yet");

    await page.fill(footerField, "  Ouvert du mardi au samedi  ");
    await page.click(id("ticket-footer-save"));
    // The button is disabled while the save is on its way too: the field showing the record is the answer.
    await fieldShows(page, footerField, "Ouvert du mardi au samedi");
    assert.equal(await storedFooter(), "Ouvert du mardi au samedi");
    assert.equal(await page.isDisabled(id("ticket-footer-save")), true);

    await page.fill(footerField, "   ");
    await page.click(id("ticket-footer-save"));
    await fieldShows(page, footerField, "");
    assert.equal(await storedFooter(), null);
  } finally {
    await close();
  }
});

test("save all stops at a failing section and keeps the draft; discard all puts the record back", async () => {
  const { page, close } = await openTill("#/settings/ticket");
  try {
    await signedIn(page);
    await page.waitForSelector(footerField);
    await page.fill(footerField, "Fermé le lundi");
    await page.waitForSelector(id("settings-save-all"));
    assert.match(await text(page, "settings-save-bar"), /1 modification non enregistrée/);

    await web.standIns.backend.mode("fail");
    await page.click(id("settings-save-all"));
    await page.waitForSelector(id("settings-save-stopped"));
    await page.waitForSelector(id("ticket-footer-save-failed"));
    assert.equal(await page.inputValue(footerField), "Fermé le lundi");

    await web.standIns.backend.mode("normal");
    await page.click(id("settings-save-all"));
    await page.waitForSelector(id("settings-saved"));
    assert.equal(await storedFooter(), "Fermé le lundi");
    assert.equal(await page.isVisible(id("settings-save-all")), false);

    await page.fill(footerField, "Brouillon");
    await page.click(id("settings-discard-all"));
    await page.waitForFunction((sel) => document.querySelector(sel).value === "Fermé le lundi", footerField);
    assert.equal(await storedFooter(), "Fermé le lundi");
  } finally {
    await close();
  }
});

test("text typed while the footer is being saved stays a draft, marked unsaved", async () => {
  for (const [how, button, ended] of [
    ["its own button", "ticket-footer-save", footerSaveEnded],
    ["save all", "settings-save-all", (page) => page.waitForSelector(id("settings-saved"), { timeout: 15000 })],
  ]) {
    await web.standIns.reset();
    await web.standIns.backend.seed({ legal: { receipt_footer: "A" } });
    const { page, close } = await openTill("#/settings/ticket");
    try {
      await signedIn(page);
      await fieldShows(page, footerField, "A");
      await web.standIns.backend.hold("/establishments/me/legal");
      await page.fill(footerField, "AB");
      await page.click(id(button));
      await web.standIns.backend.waitForHeld(1);
      await page.fill(footerField, "ABC");
      await web.standIns.backend.release();
      await ended(page);

      assert.equal(await storedFooter(), "AB", how);
      assert.equal(await page.inputValue(footerField), "ABC", `${how}: what was typed during the save is still there`);
      assert.match(await text(page, "settings-save-bar"), /1 modification non enregistrée/, how);
      await page.click(id("ticket-footer-save"));
      await footerSaveEnded(page);
      assert.equal(await storedFooter(), "ABC", how);
      assert.equal(await page.isVisible(id("settings-save-all")), false, `${how}: nothing left unsaved`);
    } finally {
      await close();
    }
  }
});

test("a footer that only differs from the saved one by spaces around it is no change: leaving asks nothing", async () => {
  for (const [how, typed] of [
    ["typed with spaces around it", "  Merci de votre visite !  "],
    ["typed away and back again", "Merci de votre visite !"],
  ]) {
    const { page, close } = await openTill("#/settings/ticket");
    try {
      await signedIn(page);
      await page.waitForSelector(footerField);
      await page.fill(footerField, "Merci");
      await page.waitForSelector(id("settings-save-all"));
      await page.fill(footerField, typed);
      await page.waitForSelector(id("settings-save-bar"), { state: "detached" });
      assert.equal(await page.inputValue(footerField), typed, `${how}: the field keeps what was typed`);

      assert.equal(await leaveSettingsAsks(page), false, `${how}: the guard asked about work the save bar did not show`);
    } finally {
      await close();
    }
  }
});

test("a footer draft the saved record has caught up with is no change: leaving asks nothing", async () => {
  const { page, close } = await openTill("#/settings/ticket");
  try {
    await signedIn(page);
    await page.waitForSelector(footerField);
    await page.fill(footerField, "Fermé le lundi");
    await page.waitForSelector(id("settings-save-all"));
    // Another till saves the same footer; this one reads the record again on coming back.
    await web.standIns.backend.seed({ legal: { receipt_footer: "Fermé le lundi" } });
    await page.click(id("settings-nav-printer"));
    await page.waitForSelector(id("settings-page-printer"));
    await web.standIns.backend.clearLog();
    await page.click(id("settings-nav-ticket"));
    await web.standIns.backend.waitForRequest((e) => e.method === "GET" && e.path === "/establishments/me/legal" && e.status === 200);
    await fieldShows(page, footerField, "Fermé le lundi");
    await page.waitForSelector(id("settings-save-bar"), { state: "detached" });

    assert.equal(await leaveSettingsAsks(page), false, "the guard asked about a draft the save bar did not show");
  } finally {
    await close();
  }
});

test("a draft kept by a page that is not open is named on the bar with a link to it; discard all drops it and leaving asks nothing", async () => {
  const { page, close } = await openTill("#/settings/ticket");
  try {
    await signedIn(page);
    await page.waitForSelector(footerField);
    await page.fill(footerField, "Fermé le lundi");
    await page.waitForSelector(id("settings-save-all"));
    await page.click(id("settings-nav-printer"));
    // The printer page itself, not its frame: until its code has loaded, the ticket page stays mounted behind it.
    await page.waitForSelector(id("printer-section"));

    assert.match(await text(page, "settings-unsaved-elsewhere"), /^Modifications non enregistrées sur une autre page\s*:\s*Ticket$/);
    assert.equal(await page.isVisible(id("settings-save-all")), false, "nothing on the printer page to save");
    await page.click(id("settings-unsaved-page-ticket"));
    await fieldShows(page, footerField, "Fermé le lundi");
    assert.equal(new URL(page.url()).hash, "#/settings/ticket");
    assert.equal(await page.isVisible(id("settings-unsaved-elsewhere")), false, "the open page's own draft is not elsewhere");

    await page.click(id("settings-nav-printer"));
    await page.waitForSelector(id("printer-section"));
    await page.click(id("settings-discard-all"));
    await page.waitForSelector(id("settings-save-bar"), { state: "detached" });
    assert.equal(await leaveSettingsAsks(page), false, "the guard asked about a draft discard all should have dropped");

    await page.click(id("nav-settings"));
    await page.click(id("settings-nav-ticket"));
    await fieldShows(page, footerField, "Merci de votre visite !");
    assert.equal(await storedFooter(), "Merci de votre visite !");
  } finally {
    await close();
  }
});

test("save all saves the open page; a draft kept by another page stays named on the bar, and leaving still asks", async () => {
  const { page, close } = await openTill("#/settings/customer-display");
  try {
    await signedIn(page);
    const welcome = id("display-custom-welcome_line_1");
    await page.waitForSelector(welcome);
    await page.fill(welcome, "Bonjour et bienvenue");
    await page.click(id("settings-nav-ticket"));
    await page.waitForSelector(footerField);
    await page.fill(footerField, "Fermé le lundi");
    await page.waitForSelector(`${id("ticket-footer-save")}:enabled`);
    assert.match(await text(page, "settings-save-bar"), /1 modification non enregistrée/);
    assert.match(await text(page, "settings-unsaved-elsewhere"), /autre page\s*:\s*Écran client$/);

    await page.click(id("settings-save-all"));
    await page.waitForSelector(id("settings-saved"), { timeout: 15000 });
    assert.equal(await storedFooter(), "Fermé le lundi");
    assert.equal(await page.isVisible(id("settings-save-all")), false);
    assert.match(await text(page, "settings-unsaved-elsewhere"), /autre page\s*:\s*Écran client$/, "the other page's draft is still named");

    await page.click(id("nav-sales"));
    await page.waitForSelector(id("leave-guard"));
    await page.click(id("leave-guard-stay"));
    await page.click(id("settings-unsaved-page-customer-display"));
    await fieldShows(page, welcome, "Bonjour et bienvenue");
  } finally {
    await close();
  }
});

test("receipt switches saved one over the other: a late answer does not put back the other switch", async () => {
  const { page, close } = await openTill("#/settings/ticket");
  try {
    await signedIn(page);
    const operator = id("receipt-switch-operator");
    const logo = id("receipt-switch-logo");
    await page.waitForSelector(`${operator}[data-state=checked]`);
    await page.waitForSelector(`${logo}[data-state=checked]`);
    await web.standIns.backend.hold("/establishments/me/receipt");
    await page.click(operator);
    // Stored already; its answer, still saying the logo is on, waits.
    await web.standIns.backend.waitForHeld(1);
    await page.click(logo);
    await page.waitForSelector(`${logo}[data-state=unchecked]:not([disabled])`);
    await web.standIns.backend.release();
    await page.waitForSelector(`${operator}[data-state=unchecked]:not([disabled])`);

    assert.deepEqual((await web.standIns.backend.state()).receipt, { receipt_show_operator: false, receipt_show_logo: false });
    assert.equal(await page.getAttribute(logo, "data-state"), "unchecked", "the logo switch shows what is stored");
  } finally {
    await close();
  }
});

test("each receipt switch is saved at once; a refusal puts it back and says so", async () => {
  const { page, close } = await openTill("#/settings/ticket");
  try {
    await signedIn(page);
    const operator = id("receipt-switch-operator");
    await page.waitForSelector(`${operator}[data-state=checked]`);
    await page.click(operator);
    await page.waitForSelector(`${operator}[data-state=unchecked]:not([disabled])`);
    assert.deepEqual((await web.standIns.backend.state()).receipt, { receipt_show_operator: false, receipt_show_logo: true });
    const put = (await web.standIns.backend.log()).filter((e) => e.method === "PUT");
    assert.deepEqual(put.map((e) => e.body), [{ receipt_show_operator: false }], "one flag per request");

    await web.standIns.backend.mode("fail");
    await page.click(id("receipt-switch-logo"));
    await page.waitForSelector(id("receipt-switches-save-failed"));
    assert.equal(await text(page, "receipt-switches-save-failed"), "Le réglage n'a pas pu être enregistré. Réessayez.");
    await page.waitForSelector(`${id("receipt-switch-logo")}[data-state=checked]`);
  } finally {
    await close();
  }
});

test("leaving the settings with unsaved work asks first; moving between pages keeps the draft", async () => {
  const { page, close } = await openTill("#/settings/ticket");
  try {
    await signedIn(page);
    await page.waitForSelector(footerField);
    await page.fill(footerField, "À bientôt");
    await page.click(id("settings-nav-printer"));
    await page.waitForSelector(id("settings-page-printer"));
    await page.click(id("settings-nav-ticket"));
    await page.waitForSelector(footerField);
    assert.equal(await page.inputValue(footerField), "À bientôt");

    await page.click(id("nav-sales"));
    await page.waitForSelector(id("leave-guard"));
    assert.equal(new URL(page.url()).hash, "#/settings/ticket", "the address stays while asking");
    await page.click(id("leave-guard-stay"));
    assert.equal(await page.inputValue(footerField), "À bientôt");

    // An address changed from outside the page asks too.
    await page.evaluate(() => (location.hash = "#/"));
    await page.waitForSelector(id("leave-guard"));
    await page.click(id("leave-guard-stay"));
    await page.waitForSelector(footerField);

    await page.click(id("sign-out"));
    await page.waitForSelector(id("leave-guard"));
    await page.click(id("leave-guard-stay"));

    await page.click(id("nav-sales"));
    await page.click(id("leave-guard-leave"));
    await page.waitForSelector(id("sales-stand-in"));
    await page.click(id("nav-settings"));
    await page.click(id("settings-nav-ticket"));
    await page.waitForSelector(footerField);
    assert.equal(await page.inputValue(footerField), "Merci de votre visite !", "the draft went with the leave");
    assert.equal(await storedFooter(), "Merci de votre visite !");
  } finally {
    await close();
  }
});

test("a refused till version raises the update flag, which turns the leave guard off", async () => {
  const { page, close } = await openTill("#/settings/ticket");
  try {
    await signedIn(page);
    await page.waitForSelector(footerField);
    await page.fill(footerField, "Brouillon");
    await web.standIns.backend.mode("426");
    await page.click(id("receipt-switch-logo"));
    await page.waitForSelector(id("receipt-switches-save-failed"));
    // The mandatory update dialog now covers the till; the link is pressed
    // through the page, so its own handler (and the guard's) still run.
    await page.waitForSelector(id("update-required"));
    await page.$eval(id("nav-sales"), (a) => a.click());
    await page.waitForSelector(id("sales-stand-in"));
    assert.equal(await page.isVisible(id("leave-guard")), false);
    // The sales screen is told an update is installing.
    await page.waitForSelector(id("sales-installing"));
    await page.waitForSelector(`${id("activity-blocked")}[data-value=true]`);
  } finally {
    await close();
  }
});

test("signed in, the till beats once a minute; once the backend refuses its version it beats no more", async () => {
  const { page, close } = await web.open("/index.html", { ready: id("sign-in"), prepare: (context) => context.clock.install() });
  const isBeat = (e) => e.method === "POST" && e.path === "/terminals/heartbeat";
  try {
    await signedIn(page);
    // The page's own count of beats asked for: final once the clock has run.
    await page.evaluate(() => {
      window.__beats = 0;
      const send = window.fetch;
      window.fetch = (input, init) => {
        if (String(input).endsWith("/terminals/heartbeat")) window.__beats += 1;
        return send(input, init);
      };
    });
    const beats = () => page.evaluate(() => window.__beats);

    await page.clock.runFor(59_000);
    assert.equal(await beats(), 0);
    await page.clock.runFor(1_000);
    await web.standIns.backend.waitForRequest((e) => isBeat(e) && e.status === 204 && e.authorization);
    const [beat] = (await web.standIns.backend.state()).terminal_heartbeats;
    assert.equal(beat.user_id, "usr_owner");

    await web.standIns.backend.mode("426");
    await page.clock.runFor(60_000);
    await page.waitForSelector(id("update-required"));
    const sent = await beats();
    await page.clock.runFor(10 * 60_000);
    assert.equal(await beats(), sent, "no beat once an update is required");
  } finally {
    await close();
  }
});

test("a session ended by the backend asks to sign in again and keeps the drafts; another operator starts afresh", async () => {
  const { page, close } = await openTill("#/settings/ticket");
  try {
    await signedIn(page);
    await page.waitForSelector(footerField);
    await page.fill(footerField, "Brouillon gardé");
    await web.standIns.backend.revokeTokens();
    await page.click(id("receipt-switch-logo"));
    await page.waitForSelector(id("session-ended"));
    assert.equal(await page.inputValue(`${id("session-ended")} ${id("sign-in-email")}`), DEMO_OWNER.email);

    await page.fill(`${id("session-ended")} ${id("sign-in-password")}`, DEMO_OWNER.password);
    await page.click(`${id("session-ended")} ${id("sign-in-submit")}`);
    await page.waitForSelector(id("session-ended"), { state: "detached" });
    assert.equal(await page.inputValue(footerField), "Brouillon gardé");

    await web.standIns.backend.revokeTokens();
    await page.click(id("receipt-switch-logo"));
    await page.waitForSelector(id("session-ended"));
    await page.fill(`${id("session-ended")} ${id("sign-in-email")}`, DEMO_CASHIER.email);
    await page.fill(`${id("session-ended")} ${id("sign-in-password")}`, DEMO_CASHIER.password);
    await page.click(`${id("session-ended")} ${id("sign-in-submit")}`);
    await page.waitForSelector(`${id("top-bar-operator")}:has-text("Lucas")`);
    await page.waitForSelector(footerField);
    assert.equal(await page.inputValue(footerField), "Merci de votre visite !");
  } finally {
    await close();
  }
});

test("a backend that does not answer gives a clear message and a retry that works once it is back", async () => {
  const { page, close } = await openTill();
  await web.standIns.close();
  try {
    await signIn(page);
    assert.equal(
      await text(page, "sign-in-error"),
      "Le serveur ne répond pas. Vérifiez la connexion internet, puis réessayez.",
    );
    assert.equal(await text(page, "sign-in-submit"), "Réessayer");
    web.standIns = await startStandIns();
    await page.click(id("sign-in-submit"));
    await page.waitForSelector(id("top-bar"));
  } finally {
    await close();
  }
});

test("a release announced on the realtime stream reaches the page", async () => {
  const { page, close } = await openTill();
  try {
    await signedIn(page);
    await page.evaluate(() => {
      window.__updates = 0;
      addEventListener("caisse:app-update-available", () => (window.__updates += 1));
    });
    await web.standIns.backend.waitForRequest((e) => e.path.startsWith("/realtime/stream"));
    const { streams } = await web.standIns.backend.emitUpdateAvailable();
    assert.equal(streams, 1);
    await web.standIns.backend.emit({ v: 1, scope: "platform", kind: "something.else" });
    await page.waitForFunction(() => window.__updates === 1);
  } finally {
    await close();
  }
});

test("a settings read that fails says so and offers a retry, instead of waiting for ever", async () => {
  const { page, close } = await openTill();
  try {
    await signedIn(page);
    await web.standIns.backend.mode("fail");
    await page.click(id("nav-settings"));
    await page.click(id("settings-nav-ticket"));
    await page.waitForSelector(id("receipt-switches-load-failed"));
    assert.equal(await text(page, "receipt-switches-load-failed"), "Les informations n'ont pas pu être chargées.");
    await web.standIns.backend.mode("normal");
    await page.click(id("receipt-switches-reload"));
    await page.waitForSelector(`${id("receipt-switch-operator")}[data-state=checked]`);
  } finally {
    await close();
  }
});

// A till window can be narrow (a small screen, a window beside another):
// every control stays inside the window, nothing is pushed past its edge.
test("in a narrow window every control of the frame and the ticket page stays in view", async () => {
  const outside = (page, testIds) =>
    page.evaluate((ids) => {
      const width = document.documentElement.clientWidth;
      return ids.filter((testId) => {
        const el = document.querySelector(`[data-testid="${testId}"]`);
        if (!el) return true;
        const box = el.getBoundingClientRect();
        return box.width === 0 || box.left < 0 || box.right > width;
      });
    }, testIds);
  const bar = ["till-title", "nav-sales", "nav-settings", "top-bar-operator", "sign-out"];
  for (const width of [360, 480, 640]) {
    const { page, close } = await openTill("#/settings/ticket", { width, height: 700 });
    try {
      await signedIn(page);
      await page.waitForSelector(footerField);
      await page.waitForSelector(id("receipt-switch-logo"));
      const ticketPage = ["settings-nav-ticket", "ticket-footer-input", "ticket-footer-save", "receipt-switch-logo"];
      assert.deepEqual(await outside(page, [...bar, ...ticketPage]), [], `settings at ${width} px`);
      await page.click(id("nav-sales"));
      await page.waitForSelector(id("ticket-add-line"));
      assert.deepEqual(await outside(page, [...bar, "ticket-add-line", "ticket-payment-open"]), [], `sales at ${width} px`);
      await page.click(id("sign-out"));
      await page.waitForSelector(id("sign-in"));
    } finally {
      await close();
    }
  }
});

test("shop records that could not be read at sign-in are asked again: the name and currency follow once they answer", async () => {
  const { establishment, legal } = await web.standIns.backend.state();
  await web.standIns.backend.seed({ establishment: null, legal: null });
  const { page, close } = await openTill();
  try {
    await signedIn(page);
    await page.click(id("ticket-add-line"));
    assert.doesNotMatch(await text(page, "till-title"), /Cycles du Marché/);
    assert.match(await text(page, "ticket-total"), /€/, "a failed read lays out amounts in euros meanwhile");

    // The shop is in fact Swiss: its records answer again a moment later.
    await web.standIns.backend.seed({ establishment, legal: { ...legal, legal_country_code: "CH" } });
    await page.waitForSelector(`${id("till-title")}:has-text("Cycles du Marché")`, { timeout: 25000 });
    await page.waitForFunction(() => /CHF/.test(document.querySelector('[data-testid="ticket-total"]')?.textContent ?? ""), null, {
      timeout: 25000,
    });
  } finally {
    await close();
  }
});
