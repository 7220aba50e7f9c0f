// Pieces shared by the two stand-in servers (the maker's backend and release
// host as seen by the till): listening on every loopback address, CORS, JSON.
import { createServer } from "node:http";

// The host page's own origin, and browser pages served from loopback.
const ALLOWED_ORIGIN = /^(caisse:\/\/localhost|https?:\/\/(localhost|127\.0\.0\.1|\[::1\])(:\d+)?)$/;

// A refusal answered as { message } with its status.
export class HttpError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}
export const invalid = (field) => new HttpError(400, `VALIDATION_ERROR: ${field}`);

export const ALLOWED_HEADERS = "Authorization, Content-Type, X-Client-Version, X-Register, X-Client-Time, Idempotency-Key";

export function corsHeaders(req) {
  const origin = req.headers.origin;
  const headers = { vary: "Origin" };
  if (origin && ALLOWED_ORIGIN.test(origin)) {
    headers["access-control-allow-origin"] = origin;
    headers["access-control-allow-methods"] = "GET, POST, PUT, DELETE, OPTIONS";
    // Listed one by one: Chromium refuses "*" once credentials or Authorization are involved.
    headers["access-control-allow-headers"] = ALLOWED_HEADERS;
    headers["access-control-expose-headers"] = "X-Session-Token";
    headers["access-control-max-age"] = "600";
    if (req.headers["access-control-request-private-network"] === "true") {
      headers["access-control-allow-private-network"] = "true";
    }
  }
  return headers;
}

export function sendJson(res, status, value, headers = {}) {
  const body = value === undefined ? "" : JSON.stringify(value);
  res.writeHead(status, {
    ...headers,
    ...(body ? { "content-type": "application/json; charset=utf-8" } : {}),
    "content-length": Buffer.byteLength(body),
    "cache-control": "no-store",
  });
  res.end(body);
}

const MAX_BODY = 1 << 20;

// The raw body as text; rejects past 1 MiB so a runaway test cannot eat memory.
export function readBody(req) {
  return new Promise((resolve, reject) => {
    const parts = [];
    let size = 0;
    req.on("data", (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY) {
        reject(new Error("BODY_TOO_LARGE"));
        req.destroy();
      } else parts.push(chunk);
    });
    req.on("end", () => resolve(Buffer.concat(parts).toString("utf8")));
    req.on("error", reject);
  });
}

// One server per address, all on one port (the first one picks it when 0).
// An address family the machine lacks (no IPv6) is skipped, not fatal.
export async function listenAll(handler, { port, hosts }) {
  const servers = [];
  let chosen = port;
  for (const [i, host] of hosts.entries()) {
    const server = createServer(handler);
    try {
      await new Promise((resolve, reject) => {
        server.once("error", reject);
        server.listen(chosen, host, resolve);
      });
    } catch (e) {
      if (i > 0 && (e.code === "EADDRNOTAVAIL" || e.code === "EAFNOSUPPORT")) continue;
      await closeAll(servers);
      throw e;
    }
    chosen = server.address().port;
    servers.push(server);
  }
  return { servers, port: chosen };
}

export async function closeAll(servers) {
  await Promise.all(
    servers.map(
      (s) =>
        new Promise((resolve) => {
          s.close(() => resolve());
          s.closeAllConnections();
        }),
    ),
  );
}

export function argValue(argv, name) {
  const i = argv.indexOf(name);
  return i >= 0 ? argv[i + 1] : undefined;
}

// Run as a program: a signal closes the server, then the process ends.
export function closeOnSignals(server) {
  const stop = () => server.close().then(() => process.exit(0));
  process.on("SIGTERM", stop);
  process.on("SIGINT", stop);
}
