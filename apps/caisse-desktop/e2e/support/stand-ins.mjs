// The backend and release-host stand-ins for an end-to-end test file: start
// both (demo shop seeded) in `before`, `reset()` between tests, close in
// `after`. They take the fixed ports 3333 and 9000 the page's content policy
// allows, so the file must run inside a private network namespace, as
// `./caisse test` does (`unshare -n`).
import { startBackend } from "../../stand-ins/backend/server.mjs";
import { startReleaseHost } from "../../stand-ins/release-host/server.mjs";

async function call(base, method, path, body) {
  const r = await fetch(base + path, {
    method,
    headers: body === undefined ? {} : { "content-type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await r.text();
  if (!r.ok) throw new Error(`${method} ${path} answered ${r.status}: ${text}`);
  return text ? JSON.parse(text) : null;
}

export const DEMO_OWNER = { email: "gerant@cycles-demo.test", password: "demo1234", first_name: "Camille" };
export const DEMO_CASHIER = { email: "caisse@cycles-demo.test", password: "demo1234", first_name: "Lucas" };

export async function startStandIns({ backendPort = 3333, releasePort = 9000, workDir } = {}) {
  const backend = await startBackend({ port: backendPort });
  let releases;
  try {
    releases = await startReleaseHost({ port: releasePort, workDir });
  } catch (e) {
    await backend.close();
    throw e;
  }
  const b = (method, path, body) => call(backend.url, method, path, body);
  const r = (method, path, body) => call(releases.url, method, path, body);
  return {
    backendUrl: backend.url,
    releasesBase: `${releases.url}/caisse`,
    publicKey: releases.publicKey,
    // For startDriver(): the test build's update settings pointing here.
    hostEnv: () => ({ CAISSE_TEST_RELEASES_BASE: `${releases.url}/caisse`, CAISSE_TEST_UPDATE_PUBKEY: releases.publicKey }),

    backend: {
      reset: () => b("POST", "/__control/reset"),
      // { company, legal, locale, receipt, establishment, customer_display, users }
      seed: (records) => b("POST", "/__control/seed", records),
      // "normal" | "426" | "slow" | "fail" | "malformed"
      mode: (mode, delay_ms) => b("POST", "/__control/mode", { mode, ...(delay_ms === undefined ? {} : { delay_ms }) }),
      revokeTokens: () => b("POST", "/__control/revoke"),
      log: () => b("GET", "/__control/log"),
      clearLog: () => b("DELETE", "/__control/log"),
      emit: (message) => b("POST", "/__control/emit", message),
      emitUpdateAvailable: () => b("POST", "/__control/emit", { v: 1, scope: "platform", kind: "app_update.available" }),
      // The next `count` answers to `method path` (PUT by default) wait, the records already
      // changed, until release(); held() lists those waiting.
      hold: (path, { method = "PUT", count = 1 } = {}) => b("POST", "/__control/hold", { path, method, count }),
      held: () => b("GET", "/__control/held"),
      release: () => b("POST", "/__control/release"),
      // Resolves with the held answers once `count` of them wait.
      async waitForHeld(count = 1, { timeout = 10000 } = {}) {
        const end = Date.now() + timeout;
        for (;;) {
          const held = await b("GET", "/__control/held");
          if (held.length >= count) return held;
          if (Date.now() > end) throw new Error(`${held.length} of ${count} held backend answers after ${timeout} ms: ${JSON.stringify(held)}`);
          await new Promise((res) => setTimeout(res, 50));
        }
      },
      // The records as stored now (users without passwords).
      state: () => b("GET", "/__control/state"),
      // A token for direct API calls from a test.
      async signIn({ email, password } = DEMO_OWNER) {
        const { token } = await b("POST", "/auth/sign-in", { email, password });
        return token;
      },
      // Resolves with the log once `match(entry)` holds for an entry.
      async waitForRequest(match, { timeout = 10000 } = {}) {
        const end = Date.now() + timeout;
        for (;;) {
          const log = await b("GET", "/__control/log");
          if (log.some(match)) return log;
          if (Date.now() > end) throw new Error(`no matching backend request in ${timeout} ms: ${JSON.stringify(log.slice(-5))}`);
          await new Promise((res) => setTimeout(res, 50));
        }
      },
    },

    releases: {
      reset: () => r("POST", "/__control/reset"),
      // { version, package (absolute path), notes?, details?, file?, history?, pub_date?, trusted_comment? }
      release: (body) => r("POST", "/__control/release", body),
      // "normal" | "stall" | "drip" | "no-length" | "404" | "bad-signature" | "not-json"
      mode: (mode, extra = {}) => r("POST", "/__control/mode", { mode, ...extra }),
      log: () => r("GET", "/__control/log"),
      clearLog: () => r("DELETE", "/__control/log"),
    },

    async reset() {
      await Promise.all([b("POST", "/__control/reset"), r("POST", "/__control/reset")]);
    },
    async close() {
      await Promise.all([backend.close(), releases.close()]);
    },
  };
}
