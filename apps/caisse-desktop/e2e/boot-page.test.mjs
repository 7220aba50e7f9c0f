// The boot-failure screen of the till page, in a plain Chromium: the built
// page and variants of it served from loopback.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { chromiumSuite, dist } from "./support/browser.mjs";

const FR = {
  heading: "La caisse n'a pas pu démarrer",
  advice:
    "Lancez une recherche de mise à jour. Si l'écran revient, appelez le support et communiquez-lui le message ci-dessous.",
  update: "Rechercher une mise à jour",
  restart: "Redémarrer",
  searching: "Recherche en cours…",
  nothing: "Aucune mise à jour disponible.",
};

const web = chromiumSuite({
  standIns: false,
  files: () => {
    const html = readFileSync(`${dist}/index.html`, "utf8");
    const entry = html.match(/<script type="module"[^>]*src="([^"]+)"[^>]*><\/script>\s*/);
    const stylesheet = html.match(/<link rel="stylesheet"[^>]*href="([^"]+)"/);
    assert.ok(entry && stylesheet, "the built page has an entry module and a stylesheet");
    const noEntry = html.replace(entry[0], "");
    return {
      // Nothing mounts on this one: errors are dispatched by the test.
      "/no-entry.html": noEntry,
      "/missing-entry.html": html.replace(entry[1], "/assets/missing-entry.js"),
      "/missing-style.html": noEntry.replace(stylesheet[1], "/assets/missing.css"),
      "/throws.html": html.replace(entry[1], "/assets/throws.js"),
      "/assets/throws.js": 'const ready = false;\nthrow new Error("boom");\n',
      // Thrown while the head is parsed, before #root exists.
      "/early-error.html": noEntry.replace("</head>", '<script>throw new Error("early");</script></head>'),
    };
  },
});

// A fresh profile per page: its own local storage.
async function openPage(path, { init } = {}) {
  const context = await web.browser.newContext();
  const page = await context.newPage();
  if (init) await page.addInitScript(init.fn, init.arg);
  await page.goto(web.site.base + path, { waitUntil: "load" });
  return { page, close: () => context.close() };
}

function readScreen(page) {
  return page.evaluate(() => {
    const root = document.getElementById("root");
    const h1 = root.querySelector("h1");
    if (!h1) return null;
    const buttons = [...root.querySelectorAll("button")];
    return {
      heading: h1.textContent,
      advice: root.querySelector("p").textContent,
      buttons: buttons.map((b) => b.textContent),
      status: root.querySelector("span").textContent,
      detail: root.querySelector("pre").textContent,
    };
  });
}

function dispatchError(page, init = {}) {
  return page.evaluate((i) => window.dispatchEvent(new ErrorEvent("error", i)), init);
}

test("a file that cannot be fetched before anything mounted is named on the screen", async (t) => {
  const cases = [
    { name: "entry module", path: "/missing-entry.html", address: "/assets/missing-entry.js" },
    { name: "stylesheet", path: "/missing-style.html", address: "/assets/missing.css" },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { page, close } = await openPage(c.path);
      try {
        await page.waitForSelector("#root h1");
        assert.deepEqual(await readScreen(page), {
          heading: FR.heading,
          advice: FR.advice,
          buttons: [FR.restart], // no host bridge in a plain browser
          status: "",
          detail: `Failed to load ${web.site.base}${c.address}`,
        });
      } finally {
        await close();
      }
    });
  }
});

test("an uncaught error shows its message, file and line as plain text", async (t) => {
  await t.test("thrown while the entry module is evaluated", async () => {
    const { page, close } = await openPage("/throws.html");
    try {
      await page.waitForSelector("#root pre");
      const { detail } = await readScreen(page);
      assert.equal(detail, `Uncaught Error: boom\n${web.site.base}/assets/throws.js:2`);
    } finally {
      await close();
    }
  });
  const dispatched = [
    { name: "without message, file or line", init: {}, detail: "Unknown error\n:0" },
    {
      name: "with markup in its message",
      init: { message: '<img src="x" onerror="window.__ran = 1">', filename: "a.js", lineno: 7 },
      detail: '<img src="x" onerror="window.__ran = 1">\na.js:7',
    },
  ];
  for (const c of dispatched) {
    await t.test(c.name, async () => {
      const { page, close } = await openPage("/no-entry.html");
      try {
        await dispatchError(page, c.init);
        assert.equal((await readScreen(page))?.detail, c.detail);
        assert.equal(await page.evaluate(() => document.querySelectorAll("#root img").length), 0);
      } finally {
        await close();
      }
    });
  }
});

test("the texts follow the stored language; anything unlisted gives French", async (t) => {
  const EN = { heading: "The till could not start", restart: "Restart" };
  const store = (code) => ({ fn: (c) => localStorage.setItem("caisse.language", c), arg: code });
  const cases = [
    { name: "en", init: store("en"), expect: EN },
    { name: "de", init: store("de"), expect: { heading: "Die Kasse konnte nicht starten", restart: "Neu starten" } },
    { name: "nothing stored", init: undefined, expect: FR },
    { name: "an unlisted code", init: store("xx"), expect: FR },
    { name: "an inherited property name", init: store("constructor"), expect: FR },
    {
      name: "storage that throws",
      init: {
        fn: () =>
          Object.defineProperty(window, "localStorage", {
            get() {
              throw new DOMException("denied", "SecurityError");
            },
          }),
      },
      expect: FR,
    },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { page, close } = await openPage("/no-entry.html", { init: c.init });
      try {
        await dispatchError(page);
        const screen = await readScreen(page);
        assert.deepEqual({ heading: screen.heading, restart: screen.buttons.at(-1) }, {
          heading: c.expect.heading,
          restart: c.expect.restart,
        });
      } finally {
        await close();
      }
    });
  }
  await t.test("en, every line", async () => {
    const { page, close } = await openPage("/no-entry.html", { init: store("en") });
    try {
      await dispatchError(page);
      const screen = await readScreen(page);
      assert.equal(screen.advice, "Check for an update. If this screen comes back, call support and give them the message below.");
    } finally {
      await close();
    }
  });
});

test("without a usable host bridge there is only the restart button, and it reloads the page", async (t) => {
  const cases = [
    { name: "no bridge", init: undefined },
    { name: "a bridge without invoke", init: { fn: () => (window.__CAISSE_SHELL__ = { listen() {} }) } },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const { page, close } = await openPage("/no-entry.html", { init: c.init });
      try {
        await dispatchError(page, { message: "first load" });
        assert.deepEqual((await readScreen(page)).buttons, [FR.restart]);
        await Promise.all([page.waitForEvent("load"), page.click(`button:text-is("${FR.restart}")`)]);
        assert.equal(await readScreen(page), null, "the reloaded page starts without the screen");
        await dispatchError(page, { message: "second load" });
        assert.equal((await readScreen(page)).detail, "second load\n:0");
      } finally {
        await close();
      }
    });
  }
});

test("once the interface has mounted, errors are left to it", async () => {
  const { page, close } = await openPage("/index.html");
  try {
    await page.waitForSelector("[data-testid=sign-in]");
    const before = await page.evaluate(() => document.getElementById("root").innerHTML);
    await page.evaluate(async () => {
      setTimeout(() => {
        throw new Error("after mount");
      });
      window.dispatchEvent(new ErrorEvent("error", { message: "" }));
      const img = Object.assign(document.createElement("img"), { src: "/missing.png" });
      await new Promise((r) => {
        img.onerror = r;
        document.body.appendChild(img);
      });
      await new Promise((r) => setTimeout(r, 50));
    });
    assert.equal(await page.evaluate(() => document.getElementById("root").innerHTML), before);
  } finally {
    await close();
  }
});

test("a later error leaves the painted screen as it was", async () => {
  const { page, close } = await openPage("/missing-entry.html");
  try {
    await page.waitForSelector("#root pre");
    const before = await page.evaluate(() => document.getElementById("root").outerHTML);
    await dispatchError(page, { message: "second", filename: "b.js", lineno: 3 });
    await page.evaluate(
      () =>
        new Promise((r) => {
          const s = Object.assign(document.createElement("script"), { src: "/assets/also-missing.js", onerror: r });
          document.body.appendChild(s);
        }),
    );
    assert.equal(await page.evaluate(() => document.getElementById("root").outerHTML), before);
    // Even once the screen is gone again (an interface clearing #root on its
    // first render), it is not painted a second time.
    await page.evaluate(() => document.getElementById("root").replaceChildren());
    await dispatchError(page, { message: "third" });
    assert.equal(await readScreen(page), null);
  } finally {
    await close();
  }
});

test("an error before the body exists paints nothing; a later one still can", async () => {
  const { page, close } = await openPage("/early-error.html", {
    init: { fn: () => window.addEventListener("error", (e) => (window.__early = e.message)) },
  });
  try {
    assert.match(await page.evaluate(() => window.__early), /early/, "the early error happened");
    assert.equal(await readScreen(page), null);
    await dispatchError(page, { message: "later" });
    assert.equal((await readScreen(page))?.detail, "later\n:0");
  } finally {
    await close();
  }
});

test("the update button asks the host once per press and shows its answer", async () => {
  // A host bridge whose answers the test gives by hand.
  const { page, close } = await openPage("/no-entry.html", {
    init: {
      fn: () => {
        window.__calls = [];
        window.__pending = [];
        window.__CAISSE_SHELL__ = {
          invoke(command, args) {
            window.__calls.push([command, args]);
            if (window.__throwNext) throw new Error("bridge gone");
            return new Promise((resolve, reject) => window.__pending.push({ resolve, reject }));
          },
        };
      },
    },
  });
  const state = () =>
    page.evaluate(() => {
      const b = document.querySelector("#root button");
      return { label: b.textContent, disabled: b.disabled, status: document.querySelector("#root span").textContent };
    });
  const press = () => page.evaluate(() => document.querySelector("#root button").click());
  const answer = (how) =>
    page.evaluate(async (h) => {
      const p = window.__pending.shift();
      if (h.resolve !== undefined) p.resolve(h.resolve);
      else p.reject(h.error ? new Error(h.error) : h.reject);
      await new Promise((r) => setTimeout(r));
    }, how);
  const idle = (status) => ({ label: FR.update, disabled: false, status });
  try {
    await dispatchError(page);
    assert.deepEqual((await readScreen(page)).buttons, [FR.update, FR.restart]);

    await press();
    assert.deepEqual(await state(), { label: FR.searching, disabled: true, status: "" });
    await press(); // disabled: no second request
    assert.equal(await page.evaluate(() => window.__calls.length), 1);
    await answer({ resolve: false });
    assert.deepEqual(await state(), idle(FR.nothing));

    await press();
    assert.deepEqual(await state(), { label: FR.searching, disabled: true, status: "" }, "the old status is cleared");
    await answer({ reject: "UPDATE_ALREADY_RUNNING" });
    assert.deepEqual(await state(), idle("UPDATE_ALREADY_RUNNING"));

    await press();
    await answer({ error: "Download request failed with status: 404 Not Found" });
    assert.deepEqual(await state(), idle("Download request failed with status: 404 Not Found"));

    await page.evaluate(() => (window.__throwNext = true));
    await press();
    await page.waitForFunction(() => !document.querySelector("#root button").disabled);
    assert.deepEqual(await state(), idle("bridge gone"));

    assert.deepEqual(await page.evaluate(() => window.__calls), Array(4).fill(["retry_update_now", {}]));
  } finally {
    await close();
  }
});
