// Loopback HTTP servers for the end-to-end tests: the built interface folder
// (with per-test replacements) and a release host that records what it is asked.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize } from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
};

async function listen(server) {
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", resolve);
  });
  return `http://127.0.0.1:${server.address().port}`;
}

async function close(server) {
  server.closeAllConnections();
  await new Promise((resolve) => server.close(resolve));
}

// Serves `root` as the site root; `files` maps a path to replacement text,
// or to null for a path that must answer 404 even if the file exists.
// `headers(path)` adds response headers; `requests` records every path asked.
export async function serveFolder(root, files = {}, { headers = () => ({}) } = {}) {
  const requests = [];
  const server = createServer(async (req, res) => {
    let path = new URL(req.url, "http://x").pathname;
    requests.push(path);
    if (path === "/") path = "/index.html";
    // A path without extension is a page (such as /ecran).
    const type = TYPES[extname(path) || ".html"] ?? "application/octet-stream";
    for (const [name, value] of Object.entries(headers(path))) res.setHeader(name, value);
    if (path in files) {
      if (files[path] === null) return res.writeHead(404).end();
      return res.writeHead(200, { "content-type": type }).end(files[path]);
    }
    const file = normalize(join(root, path));
    if (!file.startsWith(root)) return res.writeHead(403).end();
    try {
      const body = await readFile(file);
      res.writeHead(200, { "content-type": type }).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  const base = await listen(server);
  return { base, requests, close: () => close(server) };
}

// A release host. `route(path, answer)` sets what a path answers:
// { status = 200, body, headers, chunked, hold } where `hold` is a promise
// the answer waits for. Unrouted paths answer 404 "Not Found".
export async function startReleaseHost() {
  const routes = new Map();
  const requests = [];
  const waiters = [];
  const server = createServer(async (req, res) => {
    const path = new URL(req.url, "http://x").pathname;
    requests.push({ method: req.method, path, headers: req.headers });
    for (const w of waiters.splice(0)) w();
    const answer = routes.get(path);
    if (!answer) return res.writeHead(404, "Not Found").end();
    if (answer.hold) await answer.hold;
    const body = typeof answer.body === "string" ? Buffer.from(answer.body) : (answer.body ?? Buffer.alloc(0));
    const headers = { ...(answer.headers ?? {}) };
    if (answer.chunked) {
      // No Content-Length: the body comes in pieces until the end.
      res.writeHead(answer.status ?? 200, headers);
      const step = Math.max(1, Math.ceil(body.length / 3));
      for (let i = 0; i < body.length; i += step) res.write(body.subarray(i, i + step));
      return res.end();
    }
    headers["content-length"] = body.length;
    res.writeHead(answer.status ?? 200, headers).end(body);
  });
  const base = await listen(server);
  return {
    base,
    requests,
    url: (path) => base + path,
    route(path, answer) {
      routes.set(path, answer);
    },
    hits: (path) => requests.filter((r) => r.path === path).length,
    // Resolves once `path` has been requested `count` times in all.
    async waitForHit(path, { count = 1, timeout = 10000 } = {}) {
      const end = Date.now() + timeout;
      while (requests.filter((r) => r.path === path).length < count) {
        const left = end - Date.now();
        if (left <= 0) throw new Error(`${path} was not requested ${count} time(s) in ${timeout} ms`);
        await new Promise((resolve) => {
          const t = setTimeout(resolve, left);
          waiters.push(() => {
            clearTimeout(t);
            resolve();
          });
        });
      }
    },
    close: () => close(server),
  };
}

// The release manifest for this machine's platform.
export function manifest(version, platform = { url: "", signature: "" }) {
  return JSON.stringify({
    version,
    notes: `Release ${version}`,
    pub_date: "2025-01-01T00:00:00Z",
    platforms: platform ? { "linux-x86_64": platform } : {},
  });
}
