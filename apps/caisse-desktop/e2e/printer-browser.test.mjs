// The printer settings and the receipt preview in a plain Chromium on the
// built page, against the backend stand-in: the preview's rows, width,
// barcode and logo, its following of the saved footer and switches, and the
// printer section's rules outside the desktop host.
// Needs the fixed stand-in ports: runs inside a private network namespace.
import { test, before, after, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { PNG } from "pngjs";
import { build } from "vite";
import { serveFolder } from "./support/http.mjs";
import { DEMO_OWNER, startStandIns } from "./support/stand-ins.mjs";

const dist = fileURLToPath(new URL("../dist", import.meta.url));
const id = (testId) => `[data-testid="${testId}"]`;

let browser;
let site;
let standIns;
let fixture;

function logoPng() {
  const png = new PNG({ width: 40, height: 20 });
  png.data.fill(0x40);
  return PNG.sync.write(png);
}

before(async () => {
  const out = await build({
    configFile: false,
    logLevel: "silent",
    root: fileURLToPath(new URL("../../..", import.meta.url)),
    build: {
      write: false,
      minify: false,
      lib: {
        entry: fileURLToPath(new URL("./support/print-fixture.js", import.meta.url)),
        formats: ["iife"],
        name: "PrintFixture",
        fileName: "print-fixture",
      },
    },
  });
  fixture = new Function(`${(Array.isArray(out) ? out[0] : out).output[0].code}; return PrintFixture;`)();
  standIns = await startStandIns();
  site = await serveFolder(dist, { "/logo.png": logoPng(), "/missing-logo.png": null });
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

async function openTill(hash, storage = {}) {
  const context = await browser.newContext();
  await context.addInitScript((entries) => {
    if (sessionStorage.getItem("seeded")) return;
    sessionStorage.setItem("seeded", "1");
    for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
  }, storage);
  const page = await context.newPage();
  await page.goto(`${site.base}/index.html${hash}`);
  await page.waitForSelector(id("sign-in"));
  await page.fill(id("sign-in-email"), DEMO_OWNER.email);
  await page.fill(id("sign-in-password"), DEMO_OWNER.password);
  await page.click(id("sign-in-submit"));
  await page.waitForSelector(id("top-bar"));
  return { page, close: () => context.close() };
}

// The preview's rows as drawn: kind and text, in order.
const previewRows = (page) =>
  page.$$eval(`${id("receipt-preview-paper")} > *`, (rows) =>
    rows.map((r) =>
      r.matches('[data-testid="receipt-preview-barcode"]')
        ? { kind: "barcode", text: r.textContent }
        : { kind: r.dataset.row, text: r.dataset.row === "text" ? r.textContent : "" },
    ),
  );

test("the preview draws the shop's receipt at 48 columns in the document language, whatever the screen's language and the printer's width", async () => {
  const { page, close } = await openTill("#/settings/ticket", {
    "caisse.language": "en",
    "caisse.printer": JSON.stringify({ link: "network", host: "192.168.1.50", columns: 32 }),
  });
  try {
    await page.waitForSelector(id("receipt-preview-paper"));
    assert.equal(await page.textContent(`${id("receipt-preview-card")} h2`), "Receipt preview");
    const rows = await previewRows(page);
    const texts = rows.filter((r) => r.kind === "text").map((r) => r.text);
    assert.match(texts[0], /Cycles du Marché/);
    assert.ok(texts.some((t) => t.startsWith("Exemple d’article")), "the sample lines are in the shop's language");
    assert.ok(texts.some((t) => t.includes("Exemple de prestation")));
    assert.ok(texts.some((t) => t.includes("Merci de votre visite !")), "the saved footer");
    assert.ok(texts.some((t) => t.includes("Camille")), "the operator, the shop's switch being on");
    assert.ok(texts.every((t) => [...t].length <= 48));
    assert.ok(texts.some((t) => [...t].length === 48), "laid out for 48 columns, not the printer's 32");

    const paper = await page.$eval(id("receipt-preview-paper"), (el) => {
      const style = getComputedStyle(el);
      const probe = document.createElement("span");
      probe.textContent = "0".repeat(48);
      el.appendChild(probe);
      const columns = probe.getBoundingClientRect().width;
      probe.remove();
      return {
        font: style.fontFamily,
        size: style.fontSize,
        lineHeight: style.lineHeight,
        whiteSpace: style.whiteSpace,
        background: style.backgroundColor,
        radius: style.borderTopLeftRadius,
        shadow: style.boxShadow,
        content: el.getBoundingClientRect().width - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
        columns,
      };
    });
    assert.match(paper.font, /^ui-monospace, Menlo, monospace$/);
    assert.equal(paper.size, "11px");
    assert.equal(paper.lineHeight, "14.85px");
    assert.equal(paper.whiteSpace, "pre");
    assert.equal(paper.background, "rgb(255, 255, 255)");
    assert.equal(paper.radius, "6px");
    assert.match(paper.shadow, /inset/);
    assert.ok(Math.abs(paper.content - paper.columns) < 1, `48 character widths wide (${paper.content} vs ${paper.columns})`);

    // Double rows are drawn as the printer prints them: twice the size, in bold.
    const styles = await page.$$eval(`${id("receipt-preview-paper")} [data-row="text"]`, (rows) =>
      rows.map((r) => [r.style.fontSize, r.style.fontWeight]),
    );
    assert.ok(styles.some(([size, weight]) => size === "22px" && weight === "700"), "a double row");
    assert.ok(styles.some(([size, weight]) => size === "11px" && weight === ""), "a normal row");
  } finally {
    await close();
  }
});

test("the barcode is a vector image of the symbol between its quiet zones, with its caption under it", async () => {
  const { page, close } = await openTill("#/settings/ticket");
  try {
    await page.waitForSelector(`${id("receipt-preview-barcode")} svg`);
    const expected = fixture.sampleBarcode();
    assert.equal(expected.symbology, "code128", "pairs of digits draw code set C on screen");
    const drawn = await page.$eval(id("receipt-preview-barcode"), (el) => {
      const svg = el.querySelector("svg");
      const box = svg.getBoundingClientRect();
      const paper = el.closest('[data-testid="receipt-preview-paper"]');
      const style = getComputedStyle(paper);
      return {
        viewBox: svg.getAttribute("viewBox"),
        height: box.height,
        width: box.width,
        paperContent: paper.getBoundingClientRect().width - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
        bars: [...svg.querySelectorAll("rect")].map((r) => [Number(r.getAttribute("x")), Number(r.getAttribute("width")), Number(r.getAttribute("height"))]),
        caption: el.lastElementChild.textContent,
        captionAlign: getComputedStyle(el.lastElementChild).textAlign,
        captionBelow: el.lastElementChild.getBoundingClientRect().top >= box.bottom,
      };
    });
    assert.equal(drawn.viewBox, `0 0 ${expected.width} 24`);
    assert.equal(drawn.height, 32);
    assert.ok(Math.abs(drawn.width - drawn.paperContent) < 1, "across the full width");
    assert.deepEqual(drawn.bars, expected.bars.map(([x, w]) => [x, w, 24]));
    assert.match(drawn.caption, /128/);
    assert.equal(drawn.captionAlign, "center");
    assert.ok(drawn.captionBelow);
  } finally {
    await close();
  }
});

test("the logo leads the preview; one that fails to load is dropped and the shop's name moves up; the switch takes it away", async () => {
  await standIns.backend.seed({ legal: { logo_url: `${site.base}/logo.png` } });
  const { page, close } = await openTill("#/settings/ticket");
  try {
    await page.waitForSelector(id("receipt-preview-logo"));
    let rows = await previewRows(page);
    assert.equal(rows[0].kind, "logo");
    const size = await page.$eval(id("receipt-preview-logo"), (img) => [img.naturalWidth, img.getBoundingClientRect().width, img.getBoundingClientRect().height]);
    assert.deepEqual(size, [40, 40, 20]);

    await page.click(id("receipt-switch-logo"));
    await standIns.backend.waitForRequest((e) => e.method === "PUT" && e.path === "/establishments/me/receipt");
    await page.waitForSelector(id("receipt-preview-logo"), { state: "detached" });
    assert.match((await previewRows(page))[0].text, /Cycles du Marché/);
  } finally {
    await close();
  }

  await standIns.reset();
  await standIns.backend.seed({ legal: { logo_url: `${site.base}/missing-logo.png` } });
  const again = await openTill("#/settings/ticket");
  try {
    await again.page.waitForSelector(id("receipt-preview-paper"));
    await again.page.waitForFunction(() => !document.querySelector('[data-testid="receipt-preview-logo"]'));
    const rows = await previewRows(again.page);
    assert.equal(rows[0].kind, "text");
    assert.match(rows[0].text, /Cycles du Marché/);
  } finally {
    await again.close();
  }
});

test("the preview follows the footer once saved and the seller switch at once; a shop without legal data is asked to complete them", async () => {
  const { page, close } = await openTill("#/settings/ticket");
  const footerShown = (text) => page.$$eval(`${id("receipt-preview-paper")} [data-row="text"]`, (rows, t) => rows.some((r) => r.textContent.includes(t)), text);
  try {
    await page.waitForSelector(id("receipt-preview-paper"));
    await page.fill(id("ticket-footer-input"), "Ouvert le dimanche");
    assert.equal(await footerShown("Ouvert le dimanche"), false, "a footer being typed is not shown");
    await page.click(id("ticket-footer-save"));
    await page.waitForFunction(
      () => [...document.querySelectorAll('[data-testid="receipt-preview-paper"] [data-row="text"]')].some((r) => r.textContent.includes("Ouvert le dimanche")),
    );
    assert.equal(await footerShown("Merci de votre visite"), false);

    await page.click(id("receipt-switch-operator"));
    await page.waitForFunction(
      () => ![...document.querySelectorAll('[data-testid="receipt-preview-paper"] [data-row="text"]')].some((r) => r.textContent.includes("Camille")),
    );
  } finally {
    await close();
  }

  await standIns.backend.seed({ company: null, legal: null });
  const empty = await openTill("#/settings/ticket");
  try {
    await empty.page.waitForSelector(id("receipt-preview-empty"));
    assert.equal(await empty.page.textContent(id("receipt-preview-empty")), "Complétez vos données légales pour voir l’aperçu");
  } finally {
    await empty.close();
  }
});

test("outside the desktop host the printer section says so first and nothing can be tested", async () => {
  const { page, close } = await openTill("#/settings/printer");
  try {
    await page.waitForSelector(id("printer-section"));
    const first = await page.$eval(`${id("printer-section")} .pz-stack > *`, (el) => el.dataset.testid);
    assert.equal(first, "printer-browser-note");
    assert.equal(await page.getAttribute(id("printer-section"), "data-tour-anchor"), "settings.printer");
    assert.equal(await page.getAttribute(id("printer-section"), "data-save-section"), "printer");
    assert.deepEqual(
      await page.$$eval(`${id("printer-link")} [role="radio"]`, (b) => b.map((x) => x.textContent)),
      ["Aucune", "Réseau"],
    );
    await page.click(id("printer-link-network"));
    await page.fill(id("printer-host"), "192.168.1.50");
    assert.equal(await page.getAttribute(id("printer-test-button"), "aria-disabled"), "true");
    assert.equal(await page.getAttribute(id("printer-finder-button"), "aria-disabled"), "true");
    // Playwright will not press a button marked disabled: the press goes to it directly.
    await page.$eval(id("printer-test-button"), (b) => b.click());
    await page.$eval(id("printer-finder-button"), (b) => b.click());
    assert.equal(await page.$(id("printer-test-status")), null, "no print started");
    assert.equal(await page.$(id("printer-test-incomplete")), null, "nothing to fill in: printing is not possible here");
    const width = await page.$eval(`${id("printer-port")}`, (el) => el.closest(".pz-printer-port").getBoundingClientRect().width);
    assert.equal(width, 120);
    assert.ok((await page.$eval(id("printer-section"), (el) => el.getBoundingClientRect().width)) <= 520);

    // The draft outlives a visit to another settings page, and holds the way out until it is saved or dropped.
    await page.click(id("settings-nav-ticket"));
    await page.waitForSelector(id("ticket-settings"));
    await page.click(id("settings-nav-printer"));
    assert.equal(await page.inputValue(id("printer-host")), "192.168.1.50");
    await page.click(id("settings-discard-all"));
    await page.waitForSelector(id("printer-host"), { state: "detached" });
    assert.equal(await page.getAttribute(id("printer-link-none"), "aria-checked"), "true");
  } finally {
    await close();
  }
});
