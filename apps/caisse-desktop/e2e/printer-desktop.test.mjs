// Setting up the receipt printer in the real desktop host (WebKitWebDriver
// under Xvfb), against the backend stand-in, a loopback TCP printer and a
// private cupsd: the exact bytes of the test print and of the code-table
// finder, from the unsaved draft, over the network and through CUPS, and
// printers that refuse, hang or go away.
// Needs the fixed stand-in ports: runs inside a private network namespace.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { closeHost, newSession, reloadPage, signInHost, startDriver, waitFor } from "./webdriver.mjs";
import { cupsdAvailable, startCupsd } from "./support/cupsd.mjs";
import { startPrinterSink } from "./support/printer-sink.mjs";
import { shopAddress } from "./support/shop-address.mjs";
import { loadScript } from "./support/bundle.mjs";
import { DEMO_OWNER, startStandIns } from "./support/stand-ins.mjs";

const skip = process.env.CAISSE_HOST_BINARY ? false : "CAISSE_HOST_BINARY is not set";

let standIns;
let driver;
let sink;
let cups;
let fixture;

before(async () => {
  if (skip) return;
  fixture = await loadScript("print-fixture.js", "PrintFixture");
  standIns = await startStandIns();
  sink = await startPrinterSink();
  if (cupsdAvailable()) cups = await startCupsd();
  driver = await startDriver({ ...standIns.hostEnv(), ...(cups ? { CUPS_SERVER: cups.socket } : {}) });
});

after(async () => {
  await driver?.stop();
  await cups?.close();
  await sink?.close();
  await standIns?.close();
});

const sel = (testId) => `[data-testid="${testId}"]`;

// `fresh`: the device's printer settings are cleared first, as on a new till.
async function openTill({ fresh = true } = {}) {
  const s = await newSession(driver);
  const attr = (testId, name) =>
    s.run(`const el = document.querySelector(arguments[0]); done(el ? el.getAttribute(arguments[1]) : undefined);`, sel(testId), name);
  const ui = {
    s,
    shown: (testId) => s.run(`done(!!document.querySelector(arguments[0]))`, sel(testId)),
    waitShown: (testId, timeout = 10000) => waitFor(() => ui.shown(testId), { timeout }),
    attr,
    text: (testId) => s.run(`done(document.querySelector(arguments[0])?.textContent ?? null)`, sel(testId)),
    click: (testId) => s.run(`document.querySelector(arguments[0]).click(); done(true);`, sel(testId)),
    // Replaces a field's text, or picks a select's option, the way React sees an edit.
    set: (testId, value) =>
      s.run(
        `const el = document.querySelector(arguments[0]);
         const proto = el instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
         Object.getOwnPropertyDescriptor(proto, "value").set.call(el, arguments[1]);
         el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
         done(el.value);`,
        sel(testId),
        value,
      ),
    options: (testId) => s.run(`done([...document.querySelector(arguments[0]).options].map((o) => o.value).filter(Boolean))`, sel(testId)),
    go: (hash) => s.run(`location.hash = arguments[0]; done(true);`, hash),
    stored: () => s.run(`done(localStorage.getItem("caisse.printer"))`),
    status: async (testId) => attr(testId, "data-state"),
    close: () => closeHost(s),
  };
  await ui.waitShown("sign-in", 20000);
  if (fresh && (await ui.stored()) !== null) {
    await reloadPage(s, `localStorage.removeItem("caisse.printer")`);
    await waitFor(async () => (await s.run(`done(document.readyState === "complete")`)) && (await ui.shown("sign-in")), { timeout: 20000 });
  }
  await signInHost(s, DEMO_OWNER, { landing: "top-bar" });
  await ui.go("#/settings/printer");
  await ui.waitShown("printer-section");
  return ui;
}

// The expected test print for the demo shop as stored now, for the minute
// the print was made in (or the next one, when the press crossed a minute).
async function expectedTestPrints(settings, pressedAt) {
  const state = await standIns.backend.state();
  const shop = {
    company: state.company,
    legal: state.legal,
    locale: state.locale,
    showOperator: state.receipt.receipt_show_operator === true,
    firstName: DEMO_OWNER.first_name,
  };
  return [pressedAt, pressedAt + 60000].map((now) => Buffer.from(fixture.testPrintBytes({ ...shop, ...settings, now })));
}

async function press(ui, testId) {
  const at = Date.now();
  await ui.click(testId);
  return at;
}

async function waitStatus(ui, testId, state, timeout = 10000) {
  await waitFor(async () => (await ui.status(testId)) === state, { timeout });
}

function assertOneOf(actual, candidates, what) {
  if (candidates.some((c) => c.equals(actual))) return;
  const expected = candidates[0];
  let at = 0;
  while (at < actual.length && actual[at] === expected[at]) at += 1;
  assert.fail(`${what}: ${actual.length} bytes, expected ${expected.length}; they part at byte ${at}`);
}

async function buttonsBack(ui) {
  for (const testId of ["printer-test-button", "printer-finder-button"]) assert.equal(await ui.attr(testId, "aria-disabled"), null, `${testId} is back`);
}

test("an owner types the printer's address, tests the draft's width and table, finds the table, saves, and a restart keeps it", { skip }, async () => {
  await standIns.reset();
  const ui = await openTill();
  try {
    assert.equal(await ui.shown("printer-browser-note"), false);
    assert.equal(await ui.stored(), null);
    await ui.click("printer-link-network");
    await ui.waitShown("printer-host");
    assert.equal(await ui.attr("printer-test-button", "aria-disabled"), "true", "nothing to test without an address");
    assert.equal(await ui.shown("printer-test-incomplete"), true);

    await ui.set("printer-host", " 127.0.0.1 ");
    await ui.set("printer-port", String(sink.port));
    await ui.set("printer-columns", "32");
    await ui.set("printer-code-table", "16");
    const seen = sink.jobs.length;
    const at = await press(ui, "printer-test-button");
    const job = await sink.job(seen);
    assertOneOf(job, await expectedTestPrints({ columns: 32, codeTable: 16, cut: true }, at), "the network test print");
    await waitStatus(ui, "printer-test-status", "done");
    assert.match(await ui.text("printer-test-status"), /Ticket de test envoyé/);
    assert.equal(await ui.stored(), null, "nothing saved yet");

    await ui.click("printer-cut");
    await ui.click("printer-finder-button");
    assert.deepEqual([...(await sink.job(seen + 1))], fixture.probeBytes({ cut: false }));
    await waitStatus(ui, "printer-finder-status", "done");

    await ui.click("settings-save-all");
    await waitFor(async () => JSON.parse((await ui.stored()) ?? "null")?.port === sink.port);
    assert.deepEqual(JSON.parse(await ui.stored()), {
      link: "network",
      host: " 127.0.0.1 ",
      port: sink.port,
      queue: "",
      columns: 32,
      cut: false,
      codeTable: 16,
    });
  } finally {
    await ui.close();
  }

  // The next day the till starts again with the same printer.
  const again = await openTill({ fresh: false });
  try {
    await again.waitShown("printer-host");
    assert.equal(await again.s.run(`done(document.querySelector('[data-testid="printer-host"]').value)`), " 127.0.0.1 ");
    let seen = sink.jobs.length;
    let at = await press(again, "printer-test-button");
    const expected = await expectedTestPrints({ columns: 32, codeTable: 16, cut: false }, at);
    assertOneOf(await sink.job(seen), expected, "the test print after a restart");

    // The same printer plugged in through the computer: the same bytes arrive through CUPS.
    if (cups) {
      await cups.addRawQueue("Caisse", sink.port);
      try {
        await again.click("printer-link-system");
        await waitFor(async () => (await again.shown("printer-queue")) && (await again.options("printer-queue")).includes("Caisse"));
        await again.set("printer-queue", "Caisse");
        seen = sink.jobs.length;
        at = await press(again, "printer-test-button");
        assertOneOf(await sink.job(seen), await expectedTestPrints({ columns: 32, codeTable: 16, cut: false }, at), "the same test print through CUPS");
      } finally {
        await cups.removeQueue("Caisse");
      }
    }
  } finally {
    await again.close();
  }
});

test("a printer that refuses, hangs or goes away shows its failure and gives the buttons back; bad addresses send nothing", { skip }, async (t) => {
  await standIns.reset();
  const ui = await openTill();
  try {
    await ui.click("printer-link-network");
    await ui.waitShown("printer-host");
    await ui.set("printer-port", String(sink.port));

    // Refused: nothing listens on that port.
    const closed = await startPrinterSink();
    const closedPort = closed.port;
    await closed.close();
    await ui.set("printer-host", "127.0.0.1");
    await ui.set("printer-port", String(closedPort));
    await ui.click("printer-test-button");
    await waitStatus(ui, "printer-test-status", "failed-unreachable");
    assert.match(await ui.text("printer-test-status"), /Imprimante injoignable/);
    await buttonsBack(ui);

    // Out of range ports are refused by the field: the draft keeps the last good one.
    for (const port of ["0", "70000"]) {
      await ui.set("printer-port", port);
      assert.equal(await ui.attr("printer-port", "aria-invalid"), "true");
    }

    // Hangs: an address on a network of this namespace where nothing answers.
    const shop = shopAddress();
    if (shop) {
      try {
        // Another address of the shop network: nobody there, packets vanish.
        await ui.set("printer-host", shop.ip.replace(/\.\d+$/, ".9"));
        await ui.set("printer-port", "9100");
        const seen = sink.connections();
        const started = Date.now();
        await ui.click("printer-test-button");
        await waitStatus(ui, "printer-test-status", "working");
        assert.equal(await ui.attr("printer-test-button", "aria-disabled"), "true");
        // The finder waits its turn: a press now does nothing at all.
        await ui.click("printer-finder-button");
        await waitStatus(ui, "printer-test-status", "failed-unreachable", 8000);
        assert.ok(Date.now() - started >= 1500, "given up only after the connection time-out");
        assert.equal(await ui.status("printer-finder-status"), null);
        assert.equal(sink.connections(), seen);
        await buttonsBack(ui);
      } finally {
        shop.remove();
      }
    } else {
      t.diagnostic("not in a private network namespace: the printer that never answers is left out");
    }

    // Goes away and comes back: the same port answers again.
    const flaky = await startPrinterSink();
    const flakyPort = flaky.port;
    await ui.set("printer-host", "127.0.0.1");
    await ui.set("printer-port", String(flakyPort));
    await ui.click("printer-finder-button");
    await flaky.job(0);
    await waitStatus(ui, "printer-finder-status", "done");
    await flaky.close();
    await ui.click("printer-finder-button");
    await waitStatus(ui, "printer-finder-status", "failed-unreachable");
    assert.equal(await ui.s.run(`done(getComputedStyle(document.querySelector('[data-testid="printer-finder-status"]')).fontWeight)`), "700");
    const back = await startPrinterSink({ port: flakyPort });
    try {
      await ui.click("printer-finder-button");
      assert.deepEqual([...(await back.job(0))], fixture.probeBytes({ cut: true }));
      await waitStatus(ui, "printer-finder-status", "done");
    } finally {
      await back.close();
    }

    // Names that cannot be a printer's: a space inside, a NUL (never cut short to the address before it).
    await ui.set("printer-port", String(sink.port));
    for (const host of ["127.0.0 .1", "127.0.0.1\u0000.evil"]) {
      const seen = sink.connections();
      await ui.set("printer-host", host);
      await ui.click("printer-test-button");
      await waitStatus(ui, "printer-test-status", "failed-unreachable");
      assert.equal(sink.connections(), seen, `${JSON.stringify(host)} reached the printer`);
      await buttonsBack(ui);
    }
  } finally {
    await ui.close();
  }
});

test("through CUPS: the queue is listed, the test print arrives byte for byte, a stopped queue fails and a vanished one stays offered", { skip: skip || (cupsdAvailable() ? false : "cupsd is not installed") }, async () => {
  await standIns.reset();
  await cups.addRawQueue("Comptoir", sink.port);
  const ui = await openTill();
  try {
    await ui.click("printer-link-system");
    await waitFor(async () => (await ui.shown("printer-queue")) && (await ui.options("printer-queue")).includes("Comptoir"));
    await ui.set("printer-queue", "Comptoir");
    await ui.set("printer-columns", "42");
    let seen = sink.jobs.length;
    let at = await press(ui, "printer-test-button");
    assertOneOf(await sink.job(seen), await expectedTestPrints({ columns: 42, codeTable: 19, cut: true }, at), "the test print through CUPS");
    await waitStatus(ui, "printer-test-status", "done");

    // A queue added while the page is open shows on "Actualiser".
    await cups.addRawQueue("Bureau", sink.port);
    await ui.click("printer-queue-refresh");
    await waitFor(async () => (await ui.shown("printer-queue")) && (await ui.options("printer-queue")).includes("Bureau"));
    assert.equal(await ui.s.run(`done(document.querySelector('[data-testid="printer-queue"]').value)`), "Comptoir");

    await cups.stopQueue("Comptoir");
    seen = sink.jobs.length;
    await ui.click("printer-test-button");
    await waitStatus(ui, "printer-test-status", "failed-unreachable");
    await buttonsBack(ui);
    await cups.startQueue("Comptoir");
    at = await press(ui, "printer-test-button");
    assertOneOf(await sink.job(seen), await expectedTestPrints({ columns: 42, codeTable: 19, cut: true }, at), "the test print once the queue is back");

    await ui.click("settings-save-all");
    await waitFor(async () => JSON.parse((await ui.stored()) ?? "null")?.queue === "Comptoir");

    // The queue is removed from the computer: still offered, and a test says the setting is wrong.
    await cups.removeQueue("Comptoir");
    await ui.click("printer-queue-refresh");
    await waitFor(async () => (await ui.shown("printer-queue")) && (await ui.options("printer-queue")).join() === "Bureau,Comptoir");
    await ui.click("printer-test-button");
    await waitStatus(ui, "printer-test-status", "failed-misconfigured");

    // A stored queue name with a slash is refused before anything is sent.
    await reloadPage(ui.s, `localStorage.setItem("caisse.printer", JSON.stringify({ link: "system", queue: "Bureau/../admin" }))`);
    await ui.waitShown("printer-section", 20000);
    await waitFor(async () => (await ui.shown("printer-queue")) && (await ui.options("printer-queue")).includes("Bureau/../admin"));
    const connections = sink.connections();
    await ui.click("printer-test-button");
    await waitStatus(ui, "printer-test-status", "failed-misconfigured");
    assert.equal(sink.connections(), connections);

    // The scheduler itself goes away: no queue is listed, the chosen one stays offered, printing is unreachable.
    await cups.stop();
    try {
      await ui.click("printer-queue-refresh");
      await waitFor(async () => (await ui.shown("printer-queue")) && (await ui.options("printer-queue")).join() === "Bureau/../admin");
    } finally {
      await cups.start();
    }
  } finally {
    await ui.close();
    await cups.removeQueue("Bureau").catch(() => undefined);
    await cups.removeQueue("Comptoir").catch(() => undefined);
  }
});
