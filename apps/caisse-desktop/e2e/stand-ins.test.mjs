// The backend and release-host stand-ins themselves: what the till and the
// later tests rely on them to answer. On the fixed ports, so inside the
// private network namespace `./caisse test` gives the end-to-end step.
import { test, before, after, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchChromium } from "./support/browser.mjs";
import { serveFolder } from "./support/http.mjs";
import { DEMO_CASHIER, DEMO_OWNER, startStandIns } from "./support/stand-ins.mjs";
import { hostBinary, newSession, startDriver, waitFor } from "./webdriver.mjs";

let stand;
let dir;

before(async () => {
  dir = mkdtempSync(join(tmpdir(), "caisse-stand-ins-"));
  stand = await startStandIns();
});
after(async () => {
  await stand?.close();
  if (dir) rmSync(dir, { recursive: true, force: true });
});
beforeEach(() => stand.reset());

async function api(method, path, { token, body, raw, headers = {} } = {}) {
  const r = await fetch(stand.backendUrl + path, {
    method,
    headers: {
      ...(token ? { authorization: `Bearer ${token}` } : {}),
      ...(body !== undefined || raw !== undefined ? { "content-type": "application/json" } : {}),
      ...headers,
    },
    body: raw ?? (body === undefined ? undefined : JSON.stringify(body)),
  });
  const text = await r.text();
  return { status: r.status, headers: r.headers, body: text ? JSON.parse(text) : null };
}

test("sign-in answers a token and the viewer; the token is needed everywhere and dies at sign-out", async () => {
  for (const body of [
    { ...DEMO_OWNER, password: "wrong" },
    { ...DEMO_OWNER, password: "DEMO1234" },
    { email: "personne@cycles-demo.test", password: "demo1234" },
  ]) {
    const r = await api("POST", "/auth/sign-in", { body });
    assert.deepEqual([r.status, r.body], [401, { message: "AUTH_INVALID_CREDENTIALS" }], JSON.stringify(body));
  }
  const untyped = await api("POST", "/auth/sign-in", { body: { email: "gerant@cycles-demo.test", password: 1234 } });
  assert.deepEqual([untyped.status, untyped.body], [400, { message: "VALIDATION_ERROR: password" }]);

  // The e-mail is matched as people type it; the viewer carries the rights held.
  const owner = await api("POST", "/auth/sign-in", { body: { email: " Gerant@Cycles-Demo.test ", password: "demo1234" } });
  assert.equal(owner.status, 200);
  assert.deepEqual(owner.body.viewer, {
    id: "usr_owner",
    first_name: "Camille",
    last_name: "Martin",
    email: "gerant@cycles-demo.test",
    is_owner: true,
    rights: ["can_email_documents", "can_sell", "can_view_customers", "can_edit_customers"],
  });
  const cashier = await api("POST", "/auth/sign-in", { body: DEMO_CASHIER });
  assert.equal(cashier.body.viewer.is_owner, false);
  assert.deepEqual(cashier.body.viewer.rights, ["can_email_documents", "can_sell", "can_view_customers"]);

  const routes = [
    ["GET", "/auth/me"],
    ["GET", "/establishments/me"],
    ["GET", "/company"],
    ["GET", "/establishments/me/legal"],
    ["PUT", "/establishments/me/legal"],
    ["GET", "/establishments/me/locale"],
    ["GET", "/establishments/me/receipt"],
    ["GET", "/establishments/me/customer-display"],
    ["POST", "/realtime/ticket"],
  ];
  for (const token of [undefined, "not-a-token"]) {
    for (const [method, path] of routes) {
      const r = await api(method, path, { token, body: method === "GET" ? undefined : { receipt_footer: "x" } });
      assert.deepEqual([r.status, r.body], [401, { message: "UNAUTHENTICATED" }], `${method} ${path} with ${token}`);
    }
  }
  assert.equal((await stand.backend.state()).legal.receipt_footer, "Merci de votre visite !");
  assert.equal((await api("GET", "/health")).body.status, "ok");

  const token = owner.body.token;
  assert.equal((await api("GET", "/auth/me", { token })).body.first_name, "Camille");
  assert.equal((await api("POST", "/auth/sign-out", { token })).status, 204);
  assert.equal((await api("GET", "/auth/me", { token })).status, 401);
  // The other session is untouched.
  assert.equal((await api("GET", "/auth/me", { token: cashier.body.token })).status, 200);
  await stand.backend.revokeTokens();
  assert.equal((await api("GET", "/auth/me", { token: cashier.body.token })).status, 401);

  const log = await stand.backend.log();
  assert.ok(log.some((e) => e.path === "/auth/me" && e.status === 401 && e.authorization));
  assert.ok(log.every((e) => !e.path.startsWith("/__control")));
});

test("a bad body is refused with the field's code and changes nothing", async () => {
  const token = await stand.backend.signIn();
  const before = await stand.backend.state();
  const cases = [
    ["/establishments/me/legal", { raw: '{"receipt_footer": "x"' }, "VALIDATION_ERROR: body"],
    ["/establishments/me/legal", { body: { receipt_footer: 12 } }, "VALIDATION_ERROR: receipt_footer"],
    ["/establishments/me/legal", { body: {} }, "VALIDATION_ERROR: receipt_footer"],
    // Only the footer is written through this route.
    ["/establishments/me/legal", { body: { receipt_footer: "Au revoir", city: "Paris" } }, "VALIDATION_ERROR: city"],
    ["/establishments/me/legal", { body: ["receipt_footer"] }, "VALIDATION_ERROR: body"],
    ["/establishments/me/receipt", { body: { receipt_show_logo: false, receipt_show_operator: false } }, "VALIDATION_ERROR: body"],
    ["/establishments/me/receipt", { body: { receipt_show_logo: "no" } }, "VALIDATION_ERROR: receipt_show_logo"],
    ["/establishments/me/receipt", { body: { receipt_show_barcode: true } }, "VALIDATION_ERROR: receipt_show_barcode"],
    ["/company", { body: { legal_name: "Autre SARL", legal_form: 5 } }, "VALIDATION_ERROR: legal_form"],
    ["/establishments/me/locale", { body: { timezone_locked: "yes" } }, "VALIDATION_ERROR: timezone_locked"],
    ["/establishments/me/locale", { raw: "null" }, "VALIDATION_ERROR: body"],
  ];
  for (const [path, request, code] of cases) {
    const r = await api("PUT", path, { token, ...request });
    assert.deepEqual([r.status, r.body], [400, { message: code }], `${path} ${JSON.stringify(request)}`);
  }
  assert.deepEqual(await stand.backend.state(), before);

  // The footer is trimmed, and an empty one is stored as none.
  for (const [sent, kept] of [
    ["  À bientôt chez nous  ", "À bientôt chez nous"],
    ["   ", null],
    [null, null],
  ]) {
    const r = await api("PUT", "/establishments/me/legal", { token, body: { receipt_footer: sent } });
    assert.equal(r.status, 200);
    assert.equal(r.body.receipt_footer, kept);
    assert.equal(r.body.city, "Lyon");
    assert.equal((await api("GET", "/establishments/me/legal", { token })).body.receipt_footer, kept);
  }
  const flag = await api("PUT", "/establishments/me/receipt", { token, body: { receipt_show_logo: false } });
  assert.deepEqual(flag.body, { receipt_show_operator: true, receipt_show_logo: false });
});

test("customer-display record: the validation codes, the saved form, owners only", async () => {
  const owner = await stand.backend.signIn(DEMO_OWNER);
  const cashier = await stand.backend.signIn(DEMO_CASHIER);
  const { body: stored } = await api("GET", "/establishments/me/customer-display", { token: owner });
  const valid = { ...stored, review_url: "https://avis.example/cycles", review_caption: "Votre avis compte" };
  const cases = [
    [{ welcome_line_1: "é".repeat(61) }, "CUSTOMER_DISPLAY_WELCOME_INVALID"],
    [{ welcome_line_2: "Bonne\u0007 route" }, "CUSTOMER_DISPLAY_WELCOME_INVALID"],
    [{ thanks_message: "x".repeat(41) }, "CUSTOMER_DISPLAY_THANKS_INVALID"],
    [{ review_caption: "y".repeat(61) }, "CUSTOMER_DISPLAY_REVIEW_CAPTION_INVALID"],
    [{ review_url: "http://avis.example/cycles" }, "CUSTOMER_DISPLAY_REVIEW_URL_INVALID"],
    [{ review_url: "https:///chemin" }, "CUSTOMER_DISPLAY_REVIEW_URL_INVALID"],
    [{ review_url: "https://avis.example/un avis" }, "CUSTOMER_DISPLAY_REVIEW_URL_INVALID"],
    [{ review_url: `https://a.example/${"p".repeat(483)}` }, "CUSTOMER_DISPLAY_REVIEW_URL_INVALID"],
    [{ review_url: null }, "CUSTOMER_DISPLAY_REVIEW_INCOMPLETE"],
    [{ review_caption: "   " }, "CUSTOMER_DISPLAY_REVIEW_INCOMPLETE"],
    [{ offer_receipt_qr: "true" }, "VALIDATION_ERROR: offer_receipt_qr"],
    [{ thanks_message: 3 }, "VALIDATION_ERROR: thanks_message"],
    [{ offer_self_entry: undefined }, "VALIDATION_ERROR: offer_self_entry"],
  ];
  for (const [change, code] of cases) {
    const r = await api("PUT", "/establishments/me/customer-display", { token: owner, body: { ...valid, ...change } });
    assert.deepEqual([r.status, r.body], [400, { message: code }], JSON.stringify(change).slice(0, 80));
  }
  const refused = await api("PUT", "/establishments/me/customer-display", { token: cashier, body: valid });
  assert.deepEqual([refused.status, refused.body], [403, { message: "FORBIDDEN" }]);
  assert.deepEqual((await api("GET", "/establishments/me/customer-display", { token: cashier })).body, stored);

  // 60 code points (emoji count once), trimmed; empty texts stored as null.
  const saved = await api("PUT", "/establishments/me/customer-display", {
    token: owner,
    body: { ...valid, welcome_line_1: ` ${"🚲".repeat(60)} `, welcome_line_2: "  ", review_url: ` ${valid.review_url} ` },
  });
  assert.equal(saved.status, 200, JSON.stringify(saved.body));
  assert.deepEqual(saved.body, { ...valid, welcome_line_1: "🚲".repeat(60), welcome_line_2: null });
  assert.deepEqual((await api("GET", "/establishments/me/customer-display", { token: owner })).body, saved.body);
});

test("426, slow, failing and malformed modes; sign-in and control routes stay usable", async () => {
  const token = await stand.backend.signIn();
  await stand.backend.mode("426");
  for (const [method, path] of [
    ["GET", "/establishments/me"],
    ["GET", "/auth/me"],
    ["POST", "/realtime/ticket"],
  ]) {
    const r = await api(method, path, { token });
    assert.equal(r.status, 426);
    assert.equal(r.body.message.split(":")[0].trim(), "TILL_VERSION_UNSUPPORTED");
  }
  assert.equal((await api("POST", "/auth/sign-in", { body: DEMO_OWNER })).status, 200);

  await stand.backend.mode("fail");
  assert.deepEqual((await api("GET", "/establishments/me", { token })).body, { message: "UNAVAILABLE" });
  assert.equal((await api("POST", "/auth/sign-in", { body: DEMO_OWNER })).status, 503);

  await stand.backend.mode("slow", 400);
  const t0 = Date.now();
  assert.equal((await api("GET", "/establishments/me", { token })).status, 200);
  assert.ok(Date.now() - t0 >= 400, "answered only after the delay");

  await stand.backend.mode("malformed");
  const broken = await fetch(`${stand.backendUrl}/establishments/me/legal`, { headers: { authorization: `Bearer ${token}` } });
  assert.equal(broken.status, 200);
  await assert.rejects(broken.json());
  assert.equal((await api("POST", "/auth/sign-in", { body: DEMO_OWNER })).status, 200);
  assert.equal((await api("GET", "/auth/me", { token: "not-a-token" })).status, 401);

  await stand.backend.mode("normal");
  assert.equal((await api("GET", "/establishments/me", { token })).body.commercial_name, "Cycles du Marché");
  await assert.rejects(stand.backend.mode("offline"), /400/);
});

// Reads `data:` events from a stream; `next()` resolves with the next one.
function readEvents(response) {
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let buffer = "";
  return {
    async next() {
      for (;;) {
        const end = buffer.indexOf("\n\n");
        if (end >= 0) {
          const frame = buffer.slice(0, end);
          buffer = buffer.slice(end + 2);
          const data = frame.split("\n").find((l) => l.startsWith("data: "));
          if (data) return JSON.parse(data.slice(6));
          continue;
        }
        const { value, done } = await reader.read();
        if (done) return null;
        buffer += decoder.decode(value, { stream: true });
      }
    },
    cancel: () => reader.cancel(),
  };
}

test("a held answer: the record changes at once, the answer waits for the release; other routes pass", async () => {
  const token = await stand.backend.signIn();
  await stand.backend.hold("/establishments/me/legal", { count: 2 });
  let answered = null;
  const first = api("PUT", "/establishments/me/legal", { token, body: { receipt_footer: "Un" } }).then((r) => (answered = r));
  const [held] = await stand.backend.waitForHeld(1);
  assert.deepEqual(held, { method: "PUT", path: "/establishments/me/legal", body: { receipt_footer: "Un" } });
  assert.equal((await stand.backend.state()).legal.receipt_footer, "Un", "carried out before its answer");
  assert.equal((await api("GET", "/establishments/me/legal", { token })).status, 200, "a GET of the same route is not held");
  assert.equal((await api("PUT", "/establishments/me/receipt", { token, body: { receipt_show_logo: false } })).status, 200);
  const second = api("PUT", "/establishments/me/legal", { token, body: { receipt_footer: "Deux" } });
  await stand.backend.waitForHeld(2);
  assert.equal(answered, null, "nothing answered before the release");

  assert.deepEqual(await stand.backend.release(), { released: 2 });
  assert.equal((await first).body.receipt_footer, "Un");
  assert.equal((await second).body.receipt_footer, "Deux");
  assert.equal((await api("PUT", "/establishments/me/legal", { token, body: { receipt_footer: "Trois" } })).status, 200, "the holds went with the release");
  await assert.rejects(stand.backend.hold("/establishments/me/legal", { count: 0 }), /400/);
});

test("realtime: a single-use ticket opens a stream that carries what is emitted, until sign-out", async () => {
  const token = await stand.backend.signIn();
  assert.deepEqual(await stand.backend.emitUpdateAvailable(), { streams: 0 });
  const { body } = await api("POST", "/realtime/ticket", { token });
  const url = `${stand.backendUrl}/realtime/stream?ticket=${encodeURIComponent(body.ticket)}`;
  const response = await fetch(url);
  assert.equal(response.status, 200);
  assert.match(response.headers.get("content-type"), /^text\/event-stream/);
  const events = readEvents(response);

  assert.equal((await fetch(url)).status, 401, "a ticket opens one stream only");
  assert.equal((await fetch(`${stand.backendUrl}/realtime/stream?ticket=made-up`)).status, 401);

  assert.deepEqual(await stand.backend.emitUpdateAvailable(), { streams: 1 });
  assert.deepEqual(await events.next(), { v: 1, scope: "platform", kind: "app_update.available" });
  await stand.backend.emit({ v: 1, scope: "domain", kind: "catalog.changed", ids: [1, 2] });
  assert.deepEqual(await events.next(), { v: 1, scope: "domain", kind: "catalog.changed", ids: [1, 2] });

  await api("POST", "/auth/sign-out", { token });
  assert.equal(await events.next(), null, "the stream ends with its session");
  assert.deepEqual(await stand.backend.emitUpdateAvailable(), { streams: 0 });
});

test("a browser page on loopback reaches the backend with its preflighted requests", async () => {
  const site = await serveFolder(dir, { "/index.html": "<!doctype html><title>cors</title>" });
  const browser = await launchChromium();
  try {
    const page = await browser.newPage();
    await page.goto(`${site.base}/index.html`);
    const seen = await page.evaluate(async (base) => {
      const signIn = await fetch(`${base}/auth/sign-in`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ email: "gerant@cycles-demo.test", password: "demo1234" }),
      }).then((r) => r.json());
      const put = await fetch(`${base}/establishments/me/legal`, {
        method: "PUT",
        headers: {
          Authorization: `Bearer ${signIn.token}`,
          "Content-Type": "application/json",
          "X-Client-Version": "1.114.0",
          "X-Register": "caisse-1",
          "X-Client-Time": new Date().toISOString(),
          "Idempotency-Key": crypto.randomUUID(),
        },
        body: JSON.stringify({ receipt_footer: "Vu du navigateur" }),
      });
      const denied = await fetch(`${base}/auth/me`).then((r) => r.status);
      return { put: put.status, footer: (await put.json()).receipt_footer, denied };
    }, stand.backendUrl);
    assert.deepEqual(seen, { put: 200, footer: "Vu du navigateur", denied: 401 });
    const log = await stand.backend.log();
    assert.ok(log.some((e) => e.method === "OPTIONS" && e.path === "/establishments/me/legal" && e.status === 204));
  } finally {
    await browser.close();
    await site.close();
  }

  // An origin that is not the till's nor loopback gets no CORS grant.
  const foreign = await fetch(`${stand.backendUrl}/auth/me`, {
    method: "OPTIONS",
    headers: { origin: "https://shop.example", "access-control-request-method": "GET", "access-control-request-headers": "authorization" },
  });
  assert.equal(foreign.headers.get("access-control-allow-origin"), null);
  const till = await fetch(`${stand.backendUrl}/auth/me`, {
    method: "OPTIONS",
    headers: { origin: "caisse://localhost", "access-control-request-method": "PUT", "access-control-request-headers": "authorization,content-type" },
  });
  assert.equal(till.status, 204);
  assert.equal(till.headers.get("access-control-allow-origin"), "caisse://localhost");
  assert.doesNotMatch(till.headers.get("access-control-allow-headers"), /\*/);
});

test("release host: manifest, history and package, and each fault mode", async () => {
  const pkg = join(dir, "package.bin");
  writeFileSync(pkg, Buffer.alloc(40_000, 7));
  assert.equal((await fetch(`${stand.releasesBase}/latest.json`)).status, 404, "nothing released yet");
  await stand.releases.release({ version: "1.115.0", package: pkg, notes: "• Caisse : plus rapide" });
  await stand.releases.release({ version: "1.116.0", package: pkg, notes: "• Tickets : plus clairs", details: "Détail" });

  const manifest = await (await fetch(`${stand.releasesBase}/latest.json`, { headers: { origin: "caisse://localhost" } })).json();
  assert.equal(manifest.version, "1.116.0");
  const { url, signature } = manifest.platforms["linux-x86_64"];
  assert.equal(url, `${stand.releasesBase}/packages/caisse-pelzo-1.116.0`);
  const history = await fetch(`${stand.releasesBase}/history.json`, { headers: { origin: "http://localhost:5173" } });
  assert.equal(history.headers.get("access-control-allow-origin"), "http://localhost:5173");
  assert.deepEqual(
    (await history.json()).versions.map((v) => [v.version, v.notes, v.details]),
    [
      ["1.116.0", "• Tickets : plus clairs", "Détail"],
      ["1.115.0", "• Caisse : plus rapide", undefined],
    ],
  );

  // The signature checks out with the run's public key, by minisign itself.
  const pub = join(dir, "run.pub");
  const sig = join(dir, "run.minisig");
  writeFileSync(pub, Buffer.from(stand.publicKey, "base64"));
  writeFileSync(sig, Buffer.from(signature, "base64"));
  execFileSync("minisign", ["-V", "-q", "-p", pub, "-m", pkg, "-x", sig]);

  const download = async () => {
    const r = await fetch(url);
    return { status: r.status, length: r.headers.get("content-length"), size: r.ok ? (await r.arrayBuffer()).byteLength : 0 };
  };
  assert.deepEqual(await download(), { status: 200, length: "40000", size: 40000 });

  {
    // no-length
    await stand.releases.mode("no-length");
    assert.deepEqual(await download(), { status: 200, length: null, size: 40000 });
  }
  {
    // 404
    await stand.releases.mode("404");
    const r = await fetch(url);
    assert.deepEqual([r.status, r.statusText], [404, "Not Found"]);
  }
  {
    // drip
    await stand.releases.mode("drip", { drip_bytes_per_s: 100_000 });
    const t0 = Date.now();
    assert.deepEqual(await download(), { status: 200, length: "40000", size: 40000 });
    assert.ok(Date.now() - t0 >= 300, "delivered over several ticks");
  }
  {
    // stall
    await stand.releases.mode("stall");
    const r = await fetch(url);
    const reader = r.body.getReader();
    const first = await reader.read();
    assert.equal(first.value.byteLength, 10000);
    const more = await Promise.race([reader.read(), new Promise((res) => setTimeout(() => res("held"), 500))]);
    assert.equal(more, "held");
    // Leaving the mode lets go of the held download.
    await stand.releases.mode("normal");
    await assert.rejects(reader.read());
  }
  {
    // not-json
    await stand.releases.mode("not-json");
    for (const file of ["latest.json", "history.json"]) {
      const r = await fetch(`${stand.releasesBase}/${file}`);
      assert.equal(r.status, 200);
      await assert.rejects(r.json());
    }
  }
  {
    // a history of the test's own
    await stand.releases.mode("normal");
    await stand.releases.release({ version: "1.117.0", package: pkg, history: { versions: { broken: true } } });
    assert.deepEqual(await (await fetch(`${stand.releasesBase}/history.json`)).json(), { versions: { broken: true } });
  }
  assert.deepEqual(
    (await stand.releases.log()).filter((e) => e.path.startsWith("/caisse/packages/")).map((e) => e.status),
    [200, 200, 404, 200, 200],
  );
});

test("the host's updater accepts the release host's signature and refuses the wrong one", async () => {
  // A copy of the test build: nothing here may replace the build itself.
  const binary = join(dir, "caisse-pelzo");
  copyFileSync(hostBinary(), binary);
  // Signed properly but not a program: the run gets past the signature and stops at installing.
  const pkg = join(dir, "notes.txt");
  writeFileSync(pkg, "not a program for this machine\n".repeat(50));
  await stand.releases.release({ version: "1.115.0", package: pkg });
  const driver = await startDriver(stand.hostEnv());
  let s;
  try {
    s = await newSession(driver, binary);
    await waitFor(() => s.run("done(!!window.__CAISSE_SHELL__)"));
    const good = await s.invoke("retry_update_now");
    assert.equal(good.ok, false);
    assert.match(good.error, /not an installer for this system/);

    await stand.releases.mode("bad-signature");
    const bad = await s.invoke("retry_update_now");
    assert.equal(bad.ok, false);
    assert.match(bad.error, /another key/);

    // The page itself reaches the backend from caisse://localhost, through the host's content policy.
    const seen = await s.run(`
      const r = await fetch("http://localhost:3333/auth/sign-in", { method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ email: "caisse@cycles-demo.test", password: "demo1234" }) });
      const { token, viewer } = await r.json();
      const put = await fetch("http://localhost:3333/establishments/me/receipt", { method: "PUT",
        headers: { Authorization: "Bearer " + token, "Content-Type": "application/json" },
        body: JSON.stringify({ receipt_show_operator: false }) });
      done([viewer.first_name, put.status, (await put.json()).receipt_show_operator]);`);
    assert.deepEqual(seen, ["Lucas", 200, false]);
    const packages = (await stand.releases.log()).filter((e) => e.path.startsWith("/caisse/packages/"));
    assert.deepEqual(packages.map((e) => e.accept), ["application/octet-stream", "application/octet-stream"]);
  } finally {
    await s?.del("/window").catch(() => undefined);
    await s?.del().catch(() => undefined);
    await driver.stop();
  }
});
