// Cold start to "interface ready" of the till host, side by side with
// WebKitGTK's own MiniBrowser loading the same built page from a local HTTP
// server, plus the host's resident memory after boot. Run under a display:
//   CAISSE_HOST_BINARY=$(./caisse build --automation | tail -1) scripts/xvfb.sh node bench/startup.mjs [runs]
import { execFileSync } from "node:child_process";
import { readFileSync, existsSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";
import { hostBinary, newSession, startDriver, waitFor } from "../apps/caisse-desktop/e2e/webdriver.mjs";

const runs = Number(process.argv[2] ?? 7);
const dist = new URL("../apps/caisse-desktop/dist/", import.meta.url).pathname;
const miniBrowser = ["/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser", "/usr/libexec/webkit2gtk-4.1/MiniBrowser"].find(existsSync);

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml", ".json": "application/json" };
function serveDist() {
  const server = createServer((req, res) => {
    let path = normalize(decodeURIComponent(new URL(req.url, "http://x").pathname)).replace(/^\/+/, "");
    if (path === "" || !existsSync(join(dist, path))) path = "index.html";
    res.writeHead(200, { "content-type": types[extname(path)] ?? "application/octet-stream" });
    res.end(readFileSync(join(dist, path)));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

const ready = "done(!!document.querySelector('[data-testid=till-ready]'))";

async function timeOnce(driver, binary, url) {
  const start = performance.now();
  // MiniBrowser only accepts a session when told it is automated.
  const s = await newSession(driver, binary, url ? ["--automation"] : []);
  if (url) await s.post("/url", { url });
  await waitFor(() => s.run(ready), { interval: 5, timeout: 30000 });
  const ms = performance.now() - start;
  let rss = null;
  if (!url) {
    const pid = execFileSync("pgrep", ["-n", "-f", "-x", binary]).toString().trim();
    rss = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]);
  }
  await s.del();
  return { ms, rss };
}

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { min: s[0], median: s[Math.floor(s.length / 2)], max: s[s.length - 1] };
};

const driver = await startDriver();
const server = await serveDist();
const url = `http://127.0.0.1:${server.address().port}/index.html`;
try {
  const host = [], mini = [], rss = [];
  for (let i = 0; i < runs; i++) {
    const h = await timeOnce(driver, hostBinary());
    host.push(h.ms);
    rss.push(h.rss);
    if (miniBrowser) mini.push((await timeOnce(driver, miniBrowser, url)).ms);
  }
  const fmt = (o) => `min ${o.min.toFixed(0)} ms, median ${o.median.toFixed(0)} ms, max ${o.max.toFixed(0)} ms`;
  const h = stats(host);
  console.log(`host        : ${fmt(h)}  (${runs} runs)`);
  if (mini.length) {
    const m = stats(mini);
    console.log(`MiniBrowser : ${fmt(m)}`);
    console.log(`ratio (median host / median MiniBrowser): ${(h.median / m.median).toFixed(2)}  (goal: at most 1.20)`);
  } else {
    console.log("MiniBrowser : not found");
  }
  const r = stats(rss);
  console.log(`host resident memory after boot: median ${(r.median / 1024).toFixed(1)} MiB (min ${(r.min / 1024).toFixed(1)}, max ${(r.max / 1024).toFixed(1)})`);
} finally {
  server.close();
  await driver.stop();
}
