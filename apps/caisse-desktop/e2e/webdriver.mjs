// A small W3C WebDriver client for WebKitWebDriver, enough for the desktop
// end-to-end tests: sessions, scripts, window rectangles and screenshots.
import { execFileSync, spawn } from "node:child_process";
import { createServer } from "node:net";

async function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer();
    srv.once("error", reject);
    srv.listen(0, "127.0.0.1", () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

export function hostBinary() {
  const bin = process.env.CAISSE_HOST_BINARY;
  if (!bin) throw new Error("CAISSE_HOST_BINARY is not set (./caisse build --automation prints it)");
  return bin;
}

// Whether a process runs `binary` (by its whole command line).
export function hostRunning(binary = hostBinary()) {
  try {
    execFileSync("pgrep", ["-f", "-x", binary]);
    return true;
  } catch {
    return false;
  }
}

export function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

// The host a driver started: its first child.
export const driverHostPid = (driver) => Number(execFileSync("pgrep", ["-P", String(driver.pid)]).toString().trim().split("\n")[0]);

// `env` is added to this process's environment for the driver, and so for the
// host it starts; an undefined value removes a variable.
// `args` are added to the driver's command line (`--target=ip:port` drives a
// host that is already running instead of starting one).
export async function startDriver(env = {}, args = []) {
  const port = await freePort();
  // A test that sets no release host gets one that refuses at once, so a
  // stray update check never leaves the machine.
  const childEnv = { CAISSE_TEST_RELEASES_BASE: "http://127.0.0.1:9", ...process.env };
  for (const [k, v] of Object.entries(env)) {
    if (v === undefined) delete childEnv[k];
    else childEnv[k] = String(v);
  }
  const proc = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1", ...args], {
    stdio: ["ignore", "ignore", "inherit"],
    env: childEnv,
  });
  const base = `http://127.0.0.1:${port}`;
  for (let i = 0; i < 100; i++) {
    try {
      const r = await fetch(`${base}/status`);
      if (r.ok) break;
    } catch {
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  return {
    base,
    pid: proc.pid,
    async stop() {
      proc.kill();
      await new Promise((r) => proc.once("exit", r));
    },
  };
}

async function call(base, method, path, body) {
  const r = await fetch(base + path, {
    method,
    headers: { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const json = await r.json();
  if (!r.ok) throw new Error(`${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
  return json.value;
}

export async function newSession(driver, binary = hostBinary(), args = []) {
  return openSession(driver, { "webkitgtk:browserOptions": { binary, args } });
}

// A session on the host a driver started with `--target` drives.
export async function attachSession(driver) {
  return openSession(driver, {});
}

async function openSession(driver, alwaysMatch) {
  const value = await call(driver.base, "POST", "/session", { capabilities: { alwaysMatch } });
  const id = value.sessionId;
  const s = {
    id,
    capabilities: value.capabilities,
    get: (p) => call(driver.base, "GET", `/session/${id}${p}`),
    post: (p, body = {}) => call(driver.base, "POST", `/session/${id}${p}`, body),
    del: (p = "") => call(driver.base, "DELETE", `/session/${id}${p}`),
    // Runs an async page script; `done` is its last argument.
    run: (script, ...args) =>
      call(driver.base, "POST", `/session/${id}/execute/async`, {
        script: `const done = arguments[arguments.length - 1]; (async () => { ${script} })().then(done, (e) => done({ thrown: String(e && e.message || e) }));`,
        args,
      }),
    // Invokes a host command from the page: {ok, value} or {ok: false, error}.
    invoke: (command, args = {}) =>
      call(driver.base, "POST", `/session/${id}/execute/async`, {
        script:
          "const done = arguments[2]; window.__CAISSE_SHELL__.invoke(arguments[0], arguments[1]).then((value) => done({ ok: true, value }), (error) => done({ ok: false, error }));",
        args: [command, args],
      }),
  };
  return s;
}

// A driver of its own and a session on `binary`; `stop()` ends both.
export async function startHostSession(env = {}, binary = hostBinary()) {
  const driver = await startDriver(env);
  let s;
  try {
    s = await newSession(driver, binary);
  } catch (e) {
    await driver.stop();
    throw e;
  }
  return { driver, s };
}

// Closes the session's window, waits for the host running `binary` to end,
// then ends the session; none of it fails.
export async function closeHost(s, binary = hostBinary()) {
  await s.del("/window").catch(() => undefined);
  await waitFor(() => !hostRunning(binary), { timeout: 10000 }).catch(() => undefined);
  await s.del().catch(() => undefined);
}

// Keys typed by the driver into the element `selector` finds, as an operator types them.
export async function typeInto(s, selector, text) {
  const el = await s.post("/element", { using: "css selector", value: selector });
  await s.post(`/element/${Object.values(el)[0]}/value`, { text });
}

// Types `who` into the sign-in form, sends it and, with `landing`, waits for
// that test id to show.
export async function signInHost(s, who, { landing, timeout = 30000 } = {}) {
  await typeInto(s, '[data-testid="sign-in-email"]', who.email);
  await typeInto(s, '[data-testid="sign-in-password"]', who.password);
  await s.run(`document.querySelector('[data-testid="sign-in-submit"]').click(); done(true);`);
  if (landing) await waitFor(() => s.run(`done(!!document.querySelector(arguments[0]))`, `[data-testid="${landing}"]`), { timeout });
}

export async function waitFor(fn, { timeout = 10000, interval = 100 } = {}) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    last = await fn();
    if (last) return last;
    await new Promise((r) => setTimeout(r, interval));
  }
  throw new Error(`condition not met in ${timeout} ms (last: ${JSON.stringify(last)})`);
}

// Runs `script` (storage changes, say), reloads the page and resolves once
// the new page has loaded: the old page's elements can linger a moment after
// `location.reload()`, and a test acting on them would act on a page that is going.
export async function reloadPage(s, script = "", ...args) {
  await s.run(`${script}; window.__oldPage = true; location.reload(); done(true);`, ...args).catch(() => undefined);
  await waitFor(() => s.run(`done(!window.__oldPage && document.readyState === "complete")`).catch(() => false), {
    timeout: 20000,
  });
}

// The till page closes a "customer-display" window while this computer's
// display is turned off, and stops a LAN server while tablets are off, once
// its display wiring has loaded; a test that opens one by hand starts after
// the page marks those first steps done.
export async function displayWiringSettled(s) {
  await waitFor(() => s.run(`done(document.documentElement.dataset.displayWiring === "settled")`).catch(() => false), {
    timeout: 30000,
  });
}

// Opens a window through the till page and switches the session to it;
// resolves with the handle of the window it came from.
export async function openWindow(s, label, url) {
  if (label === "customer-display") await displayWiringSettled(s);
  const created = await s.invoke("webview.create", { label, url, title: "Caisse Pelzo", width: 640, height: 480 });
  if (!created.ok) throw new Error(`webview.create ${label}: ${created.error}`);
  const main = await s.get("/window");
  const other = await waitFor(async () => (await s.get("/window/handles")).find((h) => h !== main));
  await s.post("/window", { handle: other });
  await waitFor(() => s.run("done(document.readyState === 'complete' && !!window.__CAISSE_SHELL__)"));
  return main;
}
