// The till shell in the real desktop host (WebKitWebDriver under Xvfb),
// against the backend stand-in: a day's first steps from sign-in to sign-out.
// Needs the fixed stand-in ports: runs inside a private network namespace.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { closeHost, newSession, signInHost, waitFor } from "./webdriver.mjs";
import { hostSuite } from "./support/host-suite.mjs";
import { DEMO_OWNER } from "./support/stand-ins.mjs";

const host = hostSuite({ reset: false });
const FR_SETTINGS = JSON.parse(readFileSync(new URL("../src/i18n/locales/fr/settings_caisse.json", import.meta.url), "utf8"));

async function openTill() {
  const s = await newSession(host.driver);
  const shown = (testId) => s.run(`done(!!document.querySelector('[data-testid="${testId}"]'))`);
  const ui = {
    s,
    shown,
    waitShown: (testId, timeout = 10000) => waitFor(() => shown(testId), { timeout }),
    click: (testId) => s.run(`document.querySelector('[data-testid="${testId}"]').click(); done(true);`),
    // Replaces a field's whole text the way React sees an edit.
    replace: (testId, text) =>
      s.run(
        `const el = document.querySelector('[data-testid="${testId}"]');
         const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
         Object.getOwnPropertyDescriptor(proto, "value").set.call(el, arguments[0]);
         el.dispatchEvent(new Event("input", { bubbles: true }));
         done(true);`,
        text,
      ),
    go: (hash) => s.run(`location.hash = arguments[0]; done(true);`, hash),
    close: () => closeHost(s),
  };
  await ui.waitShown("sign-in", 20000);
  return ui;
}

const signIn = (ui) => signInHost(ui.s, DEMO_OWNER, { landing: "top-bar" });

test("sign in, open every settings page, save the footer, hear a release, sign out", async () => {
  await host.standIns.reset();
  const ui = await openTill();
  try {
    await signIn(ui);
    for (const segment of ["printer", "ticket", "customer-display", "mises-a-jour"]) {
      await ui.go(`#/settings/${segment}`);
      await ui.waitShown(`settings-page-${segment}`);
    }
    // The devices section, only in the desktop application, says its switch applies at once.
    await ui.go("#/settings/customer-display");
    await ui.waitShown("other-devices-section");
    const devicesNote = await ui.s.run(
      `done(document.querySelector('[data-testid="other-devices-section"] .pz-section-card-description')?.textContent ?? null)`,
    );
    assert.equal(devicesNote, FR_SETTINGS.applies_now);

    await ui.go("#/settings/ticket");
    await ui.waitShown("ticket-footer-input");
    await ui.replace("ticket-footer-input", "Ouvert le dimanche matin");
    await ui.click("ticket-footer-save");
    await waitFor(async () => (await host.standIns.backend.state()).legal.receipt_footer === "Ouvert le dimanche matin");

    await ui.s.run(`window.__updates = 0; addEventListener("caisse:app-update-available", () => window.__updates++); done(true);`);
    await host.standIns.backend.waitForRequest((e) => e.path.startsWith("/realtime/stream"));
    assert.equal((await host.standIns.backend.emitUpdateAvailable()).streams, 1);
    await waitFor(() => ui.s.run("done(window.__updates === 1)"));

    await ui.click("sign-out");
    await ui.waitShown("sign-in");
    await host.standIns.backend.waitForRequest((e) => e.method === "POST" && e.path === "/auth/sign-out");
  } finally {
    await ui.close();
  }
});

test("a backend refusing the till's version flips the update flag", async () => {
  await host.standIns.reset();
  const ui = await openTill();
  try {
    await signIn(ui);
    await host.standIns.backend.mode("426");
    await ui.go("#/settings/ticket");
    await ui.waitShown("settings-page-ticket");
    await ui.go("#/");
    // The sales screen is told an update is installing, and the till counts as blocked.
    await ui.waitShown("sales-installing");
    assert.equal(await ui.s.run(`done(document.querySelector('[data-testid="activity-blocked"]').dataset.value)`), "true");
  } finally {
    await ui.close();
  }
});

test("after a restart the till asks for the sign-in again and shows what was saved before", async () => {
  await host.standIns.reset();
  const first = await openTill();
  try {
    await signIn(first);
    await first.go("#/settings/ticket");
    await first.waitShown("ticket-footer-input");
    await first.replace("ticket-footer-input", "Fermé le lundi");
    await first.click("ticket-footer-save");
    await waitFor(async () => (await host.standIns.backend.state()).legal.receipt_footer === "Fermé le lundi");
  } finally {
    await first.close();
  }
  const second = await openTill();
  try {
    await signIn(second);
    await second.go("#/settings/ticket");
    await second.waitShown("ticket-footer-input");
    assert.equal(await second.s.run(`done(document.querySelector('[data-testid="ticket-footer-input"]').value)`), "Fermé le lundi");
  } finally {
    await second.close();
  }
});
