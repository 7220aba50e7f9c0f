// Stand-in for the maker's backend: the few routes the till reads and writes,
// a seeded demo shop, and control routes with which tests seed records,
// switch failure modes and read what the till asked. Not the real service.
//   node apps/caisse-desktop/stand-ins/backend/server.mjs [--port N]
import { randomBytes } from "node:crypto";
import { pathToFileURL } from "node:url";
import { HttpError, argValue, closeAll, closeOnSignals, corsHeaders, invalid, listenAll, readBody, sendJson } from "../common.mjs";
import { demoShop } from "./demo-shop.mjs";
import { validateCustomerDisplay } from "./customer-display.mjs";

const RIGHTS = ["can_email_documents", "can_sell", "can_view_customers", "can_edit_customers"];
const MODES = ["normal", "426", "slow", "fail", "malformed"];
const TICKET_LIFE_MS = 60_000;
// What a broken proxy or a half-written answer looks like: JSON cut short.
const MALFORMED = Symbol("malformed");

const isObject = (v) => v !== null && typeof v === "object" && !Array.isArray(v);
const isText = (v) => v === null || typeof v === "string";

// Merges `body` into `record`, field by field, after every field has been
// checked: a request with one bad field changes nothing.
function mergeChecked(record, body, fields) {
  if (!isObject(body)) throw invalid("body");
  for (const [key, value] of Object.entries(body)) {
    const check = fields[key];
    if (!check) throw invalid(key);
    if (!check(value)) throw invalid(key);
  }
  return { ...record, ...body };
}

const COMPANY_FIELDS = Object.fromEntries(
  ["legal_name", "legal_form", "vat_regime", "registration_number", "registry_number", "registry_locality", "legal_country_code"].map(
    (k) => [k, isText],
  ),
);
const LOCALE_FIELDS = {
  locale: (v) => typeof v === "string" && v.trim() !== "",
  timezone: (v) => typeof v === "string" && v.trim() !== "",
  timezone_locked: (v) => typeof v === "boolean",
};

function viewerOf(user) {
  return {
    id: user.id,
    first_name: user.first_name,
    last_name: user.last_name,
    email: user.email,
    is_owner: user.is_owner,
    rights: RIGHTS.filter((r) => user.rights.includes(r)),
  };
}

function normalizeUsers(list) {
  if (!Array.isArray(list)) throw invalid("users");
  return list.map((u, i) => {
    if (!isObject(u) || typeof u.email !== "string" || typeof u.password !== "string") throw invalid(`users[${i}]`);
    return {
      id: typeof u.id === "string" ? u.id : `usr_${i + 1}`,
      email: u.email.trim().toLowerCase(),
      password: u.password,
      first_name: typeof u.first_name === "string" ? u.first_name : "",
      last_name: typeof u.last_name === "string" ? u.last_name : "",
      is_owner: u.is_owner === true,
      rights: Array.isArray(u.rights) ? u.rights.filter((r) => RIGHTS.includes(r)) : [],
    };
  });
}

function createState() {
  const state = {
    shop: demoShop(),
    tokens: new Map(), // token → user id
    tickets: new Map(), // ticket → { userId, expires }
    streams: new Set(), // { res, token }
    log: [],
    mode: { mode: "normal", delay_ms: 0 },
    // Answers a test keeps back: { holds: [{ method, path, count }], held: [{ method, path, body, send }] }.
    holding: { holds: [], held: [] },
  };
  state.shop.users = normalizeUsers(state.shop.users);
  // What the sales stand-in writes: customers, receipts sent by e-mail, marketing consents.
  state.shop.customers = [];
  state.shop.receipt_emails = [];
  state.shop.marketing_consents = [];
  // Each till's "still here" beat: who sent it and when.
  state.shop.terminal_heartbeats = [];
  return state;
}

function endStreams(state, which = () => true) {
  for (const s of [...state.streams]) {
    if (which(s)) {
      state.streams.delete(s);
      s.res.end();
    }
  }
}

function reset(state) {
  endStreams(state);
  const fresh = createState();
  state.shop = fresh.shop;
  state.tokens.clear();
  state.tickets.clear();
  state.log.length = 0;
  state.mode = fresh.mode;
  releaseHeld(state);
  state.holding.holds.length = 0;
}

function releaseHeld(state) {
  const held = state.holding.held.splice(0);
  for (const h of held) h.send();
  return held.length;
}

/** Takes one from the first hold matching the request; true when its answer is to be held. */
function takeHold(state, method, path) {
  const holds = state.holding.holds;
  const i = holds.findIndex((h) => h.method === method && h.path === path);
  if (i < 0) return false;
  if (--holds[i].count === 0) holds.splice(i, 1);
  return true;
}

const json = (raw) => {
  if (raw.trim() === "") return undefined;
  try {
    return JSON.parse(raw);
  } catch {
    throw invalid("body");
  }
};

// ---- control routes (tests only, no token) ----

function control(state, req, path, body) {
  const key = `${req.method} ${path}`;
  switch (key) {
    case "POST /__control/reset":
      reset(state);
      return [204];
    case "POST /__control/seed": {
      if (!isObject(body)) throw invalid("body");
      const map = {
        company: "company",
        legal: "legal",
        locale: "locale",
        receipt: "receipt",
        establishment: "establishment",
        customer_display: "customer_display",
      };
      for (const k of Object.keys(body)) if (!(k in map) && k !== "users") throw invalid(k);
      for (const [k, v] of Object.entries(body)) {
        if (k === "users") continue;
        // null seeds a record the backend cannot read (its GET answers 500).
        if (v === null) state.shop[map[k]] = null;
        else if (isObject(v)) state.shop[map[k]] = { ...(state.shop[map[k]] ?? {}), ...v };
        else throw invalid(k);
      }
      if ("users" in body) state.shop.users = normalizeUsers(body.users);
      return [204];
    }
    case "POST /__control/mode": {
      if (!isObject(body) || !MODES.includes(body.mode)) throw invalid("mode");
      if (body.delay_ms !== undefined && !(Number.isInteger(body.delay_ms) && body.delay_ms >= 0)) throw invalid("delay_ms");
      state.mode = { mode: body.mode, delay_ms: body.delay_ms ?? (body.mode === "slow" ? 2000 : 0) };
      return [200, state.mode];
    }
    case "POST /__control/revoke":
      // Every session ends at once, as when the backend forgets them: the next call is a 401.
      state.tokens.clear();
      state.tickets.clear();
      endStreams(state);
      return [204];
    case "GET /__control/log":
      return [200, state.log];
    case "DELETE /__control/log":
      state.log.length = 0;
      return [204];
    case "POST /__control/emit": {
      if (body === undefined) throw invalid("body");
      const frame = `data: ${JSON.stringify(body)}\n\n`;
      for (const s of state.streams) s.res.write(frame);
      return [200, { streams: state.streams.size }];
    }
    case "POST /__control/hold": {
      if (!isObject(body) || typeof body.path !== "string") throw invalid("path");
      const method = body.method ?? "PUT";
      if (typeof method !== "string") throw invalid("method");
      const count = body.count ?? 1;
      if (!(Number.isInteger(count) && count >= 1)) throw invalid("count");
      state.holding.holds.push({ method: method.toUpperCase(), path: body.path, count });
      return [204];
    }
    case "GET /__control/held":
      return [200, state.holding.held.map(({ method, path, body }) => ({ method, path, body }))];
    case "POST /__control/release":
      state.holding.holds.length = 0;
      return [200, { released: releaseHeld(state) }];
    case "GET /__control/state":
      return [200, { ...state.shop, users: state.shop.users.map(viewerOf) }];
    default:
      throw new HttpError(404, "NOT_FOUND");
  }
}

// ---- the backend's own routes ----

const can = (user, right) => user.is_owner || user.rights.includes(right);

function bearer(req) {
  const m = /^Bearer\s+(\S+)$/i.exec(req.headers.authorization ?? "");
  return m ? m[1] : null;
}

function record(state, name) {
  const r = state.shop[name];
  if (r == null) throw new HttpError(500, "INTERNAL_ERROR");
  return r;
}

function api(state, req, path, url, body, res) {
  const key = `${req.method} ${path}`;
  if (key === "GET /health") return [200, { status: "ok" }];
  if (key === "POST /auth/sign-in") {
    if (!isObject(body)) throw invalid("body");
    if (typeof body.email !== "string") throw invalid("email");
    if (typeof body.password !== "string") throw invalid("password");
    const email = body.email.trim().toLowerCase();
    const user = state.shop.users.find((u) => u.email === email && u.password === body.password);
    if (!user) throw new HttpError(401, "AUTH_INVALID_CREDENTIALS");
    const token = randomBytes(24).toString("base64url");
    state.tokens.set(token, user.id);
    return [200, { token, viewer: viewerOf(user) }];
  }
  if (key === "GET /realtime/stream") return openStream(state, req, url, res);

  if (state.mode.mode === "426") {
    throw new HttpError(426, "TILL_VERSION_UNSUPPORTED: this version of the till is no longer accepted, update it");
  }
  const token = bearer(req);
  const user = token && state.shop.users.find((u) => u.id === state.tokens.get(token));
  if (!user) throw new HttpError(401, "UNAUTHENTICATED");
  if (state.mode.mode === "malformed") return [200, MALFORMED];

  switch (key) {
    case "POST /auth/sign-out":
      state.tokens.delete(token);
      endStreams(state, (s) => s.token === token);
      return [204];
    case "GET /auth/me":
      return [200, viewerOf(user)];
    case "GET /establishments/me":
      return [200, record(state, "establishment")];
    case "GET /company":
      return [200, record(state, "company")];
    case "PUT /company":
      state.shop.company = mergeChecked(record(state, "company"), body, COMPANY_FIELDS);
      return [200, state.shop.company];
    case "GET /establishments/me/legal":
      return [200, record(state, "legal")];
    case "PUT /establishments/me/legal": {
      if (!isObject(body)) throw invalid("body");
      for (const k of Object.keys(body)) if (k !== "receipt_footer") throw invalid(k);
      if (!("receipt_footer" in body) || !isText(body.receipt_footer)) throw invalid("receipt_footer");
      const footer = body.receipt_footer === null ? "" : body.receipt_footer.trim();
      state.shop.legal = { ...record(state, "legal"), receipt_footer: footer === "" ? null : footer };
      return [200, state.shop.legal];
    }
    case "GET /establishments/me/locale":
      return [200, record(state, "locale")];
    case "PUT /establishments/me/locale":
      state.shop.locale = mergeChecked(record(state, "locale"), body, LOCALE_FIELDS);
      return [200, state.shop.locale];
    case "GET /establishments/me/receipt":
      return [200, record(state, "receipt")];
    case "PUT /establishments/me/receipt": {
      if (!isObject(body)) throw invalid("body");
      const keys = Object.keys(body);
      const flags = ["receipt_show_operator", "receipt_show_logo"];
      if (keys.length !== 1 || !flags.includes(keys[0])) throw invalid(keys.find((k) => !flags.includes(k)) ?? "body");
      if (typeof body[keys[0]] !== "boolean") throw invalid(keys[0]);
      state.shop.receipt = { ...record(state, "receipt"), ...body };
      return [200, state.shop.receipt];
    }
    case "GET /establishments/me/customer-display":
      return [200, record(state, "customer_display")];
    case "PUT /establishments/me/customer-display": {
      if (!user.is_owner) throw new HttpError(403, "FORBIDDEN");
      const checked = validateCustomerDisplay(body);
      if (!checked.ok) throw new HttpError(400, checked.code);
      state.shop.customer_display = checked.value;
      return [200, state.shop.customer_display];
    }
    case "POST /customers": {
      if (!can(user, "can_edit_customers")) throw new HttpError(403, "FORBIDDEN");
      if (!isObject(body)) throw invalid("body");
      for (const k of ["first_name", "last_name", "email", "phone"]) if (!isText(body[k] ?? null)) throw invalid(k);
      if (body.marketing_opt_in !== undefined && typeof body.marketing_opt_in !== "boolean") throw invalid("marketing_opt_in");
      const name = (v) => (typeof v === "string" ? v.trim() : "");
      if (name(body.first_name) === "" && name(body.last_name) === "") throw invalid("last_name");
      const customer = {
        id: `cus_${state.shop.customers.length + 1}`,
        first_name: name(body.first_name) || null,
        last_name: name(body.last_name) || null,
        email: name(body.email) || null,
        phone: name(body.phone) || null,
        marketing_opt_in: body.marketing_opt_in === true,
      };
      state.shop.customers.push(customer);
      return [201, customer];
    }
    case "POST /receipts/email": {
      if (!can(user, "can_email_documents")) throw new HttpError(403, "FORBIDDEN");
      if (!isObject(body) || typeof body.receipt_number !== "string" || body.receipt_number === "") throw invalid("receipt_number");
      if (typeof body.email !== "string" || !/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(body.email.trim())) throw invalid("email");
      state.shop.receipt_emails.push({ receipt_number: body.receipt_number, email: body.email.trim() });
      return [200, { status: "sent" }];
    }
    case "POST /customers/marketing-consent": {
      if (!isObject(body) || typeof body.email !== "string" || body.email.trim() === "") throw invalid("email");
      if (body.customer_id !== undefined && body.customer_id !== null && typeof body.customer_id !== "string") throw invalid("customer_id");
      const email = body.email.trim().toLowerCase();
      const customer = body.customer_id ? state.shop.customers.find((c) => c.id === body.customer_id) : null;
      if (body.customer_id && !customer) throw new HttpError(404, "CUSTOMER_NOT_FOUND");
      if (customer && customer.email && customer.email.toLowerCase() !== email) throw new HttpError(409, "CONSENT_EMAIL_MISMATCH");
      state.shop.marketing_consents.push({ email, customer_id: customer?.id ?? null, source: body.source ?? null });
      return [200, { status: "recorded" }];
    }
    case "POST /terminals/heartbeat": {
      if (body !== undefined && !isObject(body)) throw invalid("body");
      state.shop.terminal_heartbeats.push({ at: new Date().toISOString(), user_id: user.id });
      return [204];
    }
    case "POST /realtime/ticket": {
      const ticket = randomBytes(18).toString("base64url");
      state.tickets.set(ticket, { token, expires: Date.now() + TICKET_LIFE_MS });
      return [200, { ticket }];
    }
    default:
      throw new HttpError(404, "NOT_FOUND");
  }
}

function openStream(state, req, url, res) {
  if (state.mode.mode === "426") throw new HttpError(426, "TILL_VERSION_UNSUPPORTED: this version of the till is no longer accepted");
  const ticket = url.searchParams.get("ticket") ?? "";
  const held = state.tickets.get(ticket);
  state.tickets.delete(ticket);
  if (!held || held.expires < Date.now() || !state.tokens.has(held.token)) throw new HttpError(401, "UNAUTHENTICATED");
  res.writeHead(200, {
    ...corsHeaders(req),
    "content-type": "text/event-stream; charset=utf-8",
    "cache-control": "no-store",
    connection: "keep-alive",
  });
  // A comment first, so the client sees the stream open at once.
  res.write(": connected\n\n");
  const stream = { res, token: held.token };
  state.streams.add(stream);
  const keepAlive = setInterval(() => res.write(": keep-alive\n\n"), 15_000);
  res.on("close", () => {
    clearInterval(keepAlive);
    state.streams.delete(stream);
  });
  return null;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function handler(state, quiet) {
  return async (req, res) => {
    const url = new URL(req.url, "http://localhost");
    const path = url.pathname.replace(/\/+$/, "") || "/";
    const cors = corsHeaders(req);
    const isControl = path.startsWith("/__control/");
    const entry = isControl
      ? null
      : { at: new Date().toISOString(), method: req.method, path, status: 0, authorization: !!req.headers.authorization, body: null };
    const answer = (status, value) => {
      if (entry) {
        entry.status = status;
        state.log.push(entry);
      }
      if (!quiet) console.log(`${req.method} ${path} → ${status}`);
      sendJson(res, status, value, cors);
    };
    try {
      if (req.method === "OPTIONS") return answer(204);
      const raw = await readBody(req);
      if (entry) {
        try {
          entry.body = raw === "" ? null : JSON.parse(raw);
        } catch {
          entry.body = raw;
        }
      }
      if (isControl) {
        const [status, value] = control(state, req, path, json(raw));
        return answer(status, value);
      }
      if (state.mode.mode === "slow" || state.mode.delay_ms > 0) await sleep(state.mode.delay_ms);
      if (state.mode.mode === "fail") throw new HttpError(503, "UNAVAILABLE");
      const body = req.method === "POST" || req.method === "PUT" ? json(raw) : undefined;
      const result = api(state, req, path, url, body, res);
      if (result === null) {
        // An open event stream: logged now, answered as it goes.
        entry.status = 200;
        state.log.push(entry);
        return;
      }
      const [status, value] = result;
      if (value === MALFORMED) {
        entry.status = status;
        state.log.push(entry);
        return res.writeHead(status, { ...cors, "content-type": "application/json" }).end('{"commercial_name": "Cycles du');
      }
      if (entry && takeHold(state, req.method, path)) {
        // Done on the records already; only the answer waits for the test.
        state.holding.held.push({ method: req.method, path, body: entry.body, send: () => answer(status, value) });
        return;
      }
      return answer(status, value);
    } catch (e) {
      if (e instanceof HttpError) return answer(e.status, { message: e.message });
      if (e.message === "BODY_TOO_LARGE") return answer(413, { message: "PAYLOAD_TOO_LARGE" });
      if (!quiet) console.error(e);
      return answer(500, { message: "INTERNAL_ERROR" });
    }
  };
}

export async function startBackend({ port = 3333, hosts = ["127.0.0.1", "::1"], quiet = true } = {}) {
  const state = createState();
  const { servers, port: bound } = await listenAll(handler(state, quiet), { port, hosts });
  return {
    url: `http://localhost:${bound}`,
    port: bound,
    async close() {
      endStreams(state);
      releaseHeld(state);
      await closeAll(servers);
    },
  };
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) {
  const port = Number(argValue(process.argv, "--port") ?? 3333);
  const backend = await startBackend({ port, quiet: !process.argv.includes("--verbose") });
  console.log(`backend stand-in: ${backend.url} (demo shop: gerant@cycles-demo.test / demo1234)`);
  closeOnSignals(backend);
}
