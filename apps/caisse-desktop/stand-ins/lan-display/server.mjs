// Stand-in for the till's LAN display server, for the tablet link's retry and
// timing rules: serves the built display page at /ecran and answers /send,
// /ping, /events and /pair from a script of answers, recording every request.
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

const DEFAULTS = { "/send": 204, "/ping": 204, "/pair": 403, "/events": "open" };

const typeOf = (body) => {
  try {
    return JSON.parse(body).type;
  } catch {
    return null;
  }
};

// An answer is a status, { status, json }, "open" (an event stream, /events
// only) or "stall" (no answer until the server closes).
export async function startLanStandIn({ dist, host = "127.0.0.1", port = 0 }) {
  const requests = [];
  const scripts = Object.fromEntries(Object.keys(DEFAULTS).map((p) => [p, []]));
  const streams = new Set();
  const stalled = new Set();

  const server = createServer(async (req, res) => {
    const url = new URL(req.url, "http://x");
    let body = "";
    for await (const chunk of req) body += chunk;
    requests.push({ method: req.method, path: url.pathname, query: Object.fromEntries(url.searchParams), headers: req.headers, body });
    const path = url.pathname;
    if (path in DEFAULTS) {
      const byType = path === "/send" ? scripts[`/send:${typeOf(body)}`] : undefined;
      const answer = byType?.shift() ?? scripts[path].shift() ?? DEFAULTS[path];
      if (answer === "stall") return stalled.add(res);
      if (answer === "open") {
        res.writeHead(200, { "content-type": "text/event-stream", "cache-control": "no-store" });
        res.write(": open\n\n");
        streams.add(res);
        res.on("close", () => streams.delete(res));
        return;
      }
      if (typeof answer === "number") return res.writeHead(answer).end();
      return res.writeHead(answer.status, { "content-type": "application/json" }).end(JSON.stringify(answer.json));
    }
    const file = normalize(join(dist, path === "/ecran" ? "/customer-display.html" : path));
    if (!file.startsWith(dist)) return res.writeHead(403).end();
    try {
      const data = await readFile(file);
      res.writeHead(200, { "content-type": TYPES[extname(file)] ?? "application/octet-stream" }).end(data);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, resolve);
  });
  const base = `http://${host}:${server.address().port}`;

  return {
    base,
    requests,
    // Queues answers for a path ("/send:<type>" for one message type only);
    // once used up, the path answers its default.
    script(path, ...answers) {
      (scripts[path] ??= []).push(...answers);
    },
    sent: () => requests.filter((r) => r.path === "/send").map((r) => JSON.parse(r.body)),
    count: (path) => requests.filter((r) => r.path === path).length,
    streamCount: () => streams.size,
    push(message) {
      for (const s of streams) s.write(`data:${JSON.stringify(message)}\n\n`);
    },
    dropStreams() {
      for (const s of streams) s.destroy();
      streams.clear();
    },
    async close() {
      for (const r of stalled) r.destroy();
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}
