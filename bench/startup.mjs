// Cold start to the first screen of the till host, side by side with a
// minimal GTK 3 + WebKitGTK host of our own (bench/minimal-host.cpp, the same
// renderer and web view settings) showing the same built page, runs
// interleaved; plus the host's resident memory after boot. The first screen is
// the sign-in screen, or the till frame in a build without one.
// Its time is the page's first paint (its first-contentful-paint entry, on the
// page's own clock, against the moment of the launch): the driver's answer
// that the screen is there can come tens of milliseconds after it is drawn,
// and later for the till, whose page sends the host a message as it renders.
// That answer's time is printed too. With the stand-ins on their fixed ports,
// so in a private network:
//   CAISSE_HOST_BINARY=$(./caisse build --automation | tail -1) \
//     scripts/private-net.sh scripts/xvfb.sh node bench/startup.mjs [runs]
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync } from "node:fs";
import { hostBinary, newSession, startDriver, waitFor } from "../apps/caisse-desktop/e2e/webdriver.mjs";
import { startStandIns } from "../apps/caisse-desktop/e2e/support/stand-ins.mjs";

const runs = Number(process.argv[2] ?? 9);
const GOAL = 1.05;
const path = (p) => new URL(p, import.meta.url).pathname;
const dist = path("../apps/caisse-desktop/dist");
const source = path("minimal-host.cpp");
const reference = path("../build/bench/minimal-host");

// Built here rather than by CMake: it is a measuring tool, not part of the till.
function buildReference() {
  if (existsSync(reference) && statSync(reference).mtimeMs >= statSync(source).mtimeMs) return;
  mkdirSync(path("../build/bench"), { recursive: true });
  const flags = execFileSync("pkg-config", ["--cflags", "--libs", "gtk+-3.0", "webkit2gtk-4.1"]).toString().trim().split(/\s+/);
  execFileSync("g++", ["-std=c++20", "-O2", "-Wall", "-Wextra", source, "-o", reference, ...flags], { stdio: "inherit" });
}

// The sign-in screen once the built page has one, else the till frame.
const hasSignIn = readdirSync(`${dist}/assets`).some(
  (f) => f.endsWith(".js") && /"data-testid":\s*["`']sign-in["`']/.test(readFileSync(`${dist}/assets/${f}`, "utf8")),
);
const selector = hasSignIn ? '[data-testid="sign-in"]' : '[data-testid="till-ready"]';
// Null until the first screen is in the page and painted; then when it was
// painted, as milliseconds since the epoch.
const painted = `const p = performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint");
  done(document.querySelector(${JSON.stringify(selector)}) && p ? performance.timeOrigin + p.startTime : null);`;

async function timeOnce(driver, binary, args) {
  const start = performance.now();
  const s = await newSession(driver, binary, args);
  const paintedAt = await waitFor(() => s.run(painted), { interval: 5, timeout: 30000 }).catch((e) => {
    throw new Error(`${binary}: waiting for ${selector} in the page and painted: ${e.message}`);
  });
  const seen = performance.now() - start;
  const ms = paintedAt - (performance.timeOrigin + start);
  const pid = execFileSync("pgrep", ["-n", "-f", "-x", [binary, ...args].join(" ")]).toString().trim();
  const rss = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]);
  // The minimal host has no close handling of its own: the driver may find
  // its window gone; the process is ended below either way.
  await s.del().catch(() => undefined);
  await waitFor(() => !alive(pid), { timeout: 5000 }).catch(() => process.kill(Number(pid), "SIGKILL"));
  return { ms, seen, rss };
}

function alive(pid) {
  try {
    process.kill(Number(pid), 0);
    return true;
  } catch {
    return false;
  }
}

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { min: s[0], median: s[Math.floor(s.length / 2)], max: s[s.length - 1] };
};

buildReference();
let standIns = null;
try {
  standIns = await startStandIns();
} catch (e) {
  console.log(`stand-ins not started (${e.code ?? e.message}): run inside scripts/private-net.sh`);
}
const driver = await startDriver(standIns ? standIns.hostEnv() : {});
try {
  const host = { ms: [], seen: [], rss: [] };
  const mini = { ms: [], seen: [], rss: [] };
  // One discarded start of each warms the disk cache and the WebKit processes' code.
  await timeOnce(driver, hostBinary(), []);
  await timeOnce(driver, reference, [dist]);
  for (let i = 0; i < runs; i++) {
    // Alternating the order keeps any drift of the machine off one side.
    const order = i % 2 ? [["mini", reference, [dist]], ["host", hostBinary(), []]] : [["host", hostBinary(), []], ["mini", reference, [dist]]];
    for (const [name, binary, args] of order) {
      const r = await timeOnce(driver, binary, args);
      const into = name === "host" ? host : mini;
      into.ms.push(r.ms);
      into.seen.push(r.seen);
      into.rss.push(r.rss);
    }
  }
  const fmt = (o) => `min ${o.min.toFixed(0)} ms, median ${o.median.toFixed(0)} ms, max ${o.max.toFixed(0)} ms`;
  const h = stats(host.ms);
  const m = stats(mini.ms);
  console.log(`first screen: ${selector}, painted`);
  console.log(`host         : ${fmt(h)}  (${runs} runs)`);
  console.log(`minimal host : ${fmt(m)}`);
  const ratio = h.median / m.median;
  console.log(`ratio (median host / median minimal host): ${ratio.toFixed(2)}  (goal: at most ${GOAL.toFixed(2)})${ratio > GOAL ? "  OVER" : ""}`);
  const hs = stats(host.seen);
  const ms = stats(mini.seen);
  console.log(`seen by the driver: host median ${hs.median.toFixed(0)} ms, minimal host median ${ms.median.toFixed(0)} ms, ratio ${(hs.median / ms.median).toFixed(2)}`);
  const mib = (kib) => (kib / 1024).toFixed(1);
  const hr = stats(host.rss);
  const mr = stats(mini.rss);
  console.log(`resident memory after boot (UI process): host median ${mib(hr.median)} MiB, minimal host median ${mib(mr.median)} MiB`);
} finally {
  await driver.stop();
  await standIns?.close();
}
