// print_raw through the real host's bridge, beside its floor measured in the
// same run: the page encoding the same arguments as JSON, one C++ parse of
// that text, and socat sending the same bytes to the same loopback sink. Then
// the answer time of an inline command sent while a 4 MiB print is in flight.
//   CAISSE_HOST_BINARY=$(./caisse build --automation | tail -1) scripts/xvfb.sh node bench/bridge_print/run.mjs [runs]
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { newSession, startDriver } from "../../apps/caisse-desktop/e2e/webdriver.mjs";

const runs = Number(process.argv[2] ?? 5);
const MiB = 1 << 20;
const here = new URL(".", import.meta.url).pathname;
const work = mkdtempSync(join(tmpdir(), "bridge-print-bench-"));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const pattern = (n) => Array.from({ length: n }, (_, i) => (i * 7 + (i >> 8)) & 255);

// A printer that reads everything and counts it.
const received = [];
const sink = createServer((socket) => {
  let n = 0;
  socket.on("data", (d) => (n += d.length));
  socket.on("end", () => received.push(n));
});
await new Promise((r) => sink.listen(0, "127.0.0.1", r));
const target = { kind: "network", host: "127.0.0.1", port: sink.address().port };

const parser = join(work, "parse_once");
execFileSync("c++", ["-O2", "-std=c++20", "-o", parser, join(here, "parse_once.cpp")]);

const driver = await startDriver();
try {
  const s = await newSession(driver);
  await s.post("/timeouts", { script: 120000 });

  const text = JSON.stringify({ cmd: "print_raw", args: { target, bytes: pattern(MiB) } });
  writeFileSync(join(work, "call.json"), text);
  writeFileSync(join(work, "bytes.bin"), Buffer.from(pattern(MiB)));

  // Each run times the print and the three parts of its floor one after the
  // other, so both see the same load on the machine.
  const encode = [], print = [], parse = [], socat = [];
  for (let i = 0; i < runs; i++) {
    const page = await s.run(
      `const [size, target] = arguments;
       const bytes = Array.from({ length: size }, (_, i) => (i * 7 + (i >> 8)) & 255);
       let t = performance.now();
       JSON.stringify({ cmd: "print_raw", args: { target, bytes } });
       const encode = performance.now() - t;
       t = performance.now();
       await window.__CAISSE_SHELL__.invoke("print_raw", { target, bytes });
       done({ encode, print: performance.now() - t });`,
      MiB,
      target,
    );
    encode.push(page.encode);
    print.push(page.print);
    parse.push(Number(execFileSync(parser, [join(work, "call.json"), "3"]).toString()));
    const t = performance.now();
    const r = spawnSync("socat", ["-u", `FILE:${join(work, "bytes.bin")}`, `TCP:127.0.0.1:${target.port}`]);
    socat.push(performance.now() - t);
    if (r.status !== 0) throw new Error(`socat: ${r.stderr}`);
  }
  for (let i = 0; i < 100 && received.length < 2 * runs; i++) await new Promise((r) => setTimeout(r, 20));
  if (received.length !== 2 * runs || received.some((n) => n !== MiB)) throw new Error(`sink got ${received}`);

  const floor = median(encode) + median(parse) + median(socat);
  console.log(`print_raw 1 MiB through the bridge : median ${median(print).toFixed(1)} ms (${runs} runs)`);
  console.log(
    `floor                              : ${floor.toFixed(1)} ms = page JSON ${median(encode).toFixed(1)} + C++ parse ${median(parse).toFixed(1)} + socat ${median(socat).toFixed(1)}`,
  );
  console.log(`ratio (print / floor)              : ${(median(print) / floor).toFixed(2)}  (goal: at most 1.50)`);

  // An inline command every 5 ms while a 4 MiB print goes on.
  const during = await s.run(
    `const [target] = arguments;
     const bytes = Array.from({ length: 4 * 1048576 }, (_, i) => (i * 7 + (i >> 8)) & 255);
     const t0 = performance.now();
     let printing = true;
     const job = window.__CAISSE_SHELL__.invoke("print_raw", { target, bytes }).finally(() => (printing = false));
     const waits = [];
     while (printing) {
       const t = performance.now();
       await window.__CAISSE_SHELL__.invoke("lan_display_status");
       waits.push(performance.now() - t);
       await new Promise((r) => setTimeout(r, 5));
     }
     await job;
     done({ total: performance.now() - t0, waits, slow: waits.map((w, i) => [i, Math.round(w)]).filter(([, w]) => w > 20) });`,
    target,
  );
  const w = during.waits;
  if (process.env.BENCH_DETAIL) console.log(JSON.stringify(during.slow));
  console.log(
    `print_raw 4 MiB                    : ${during.total.toFixed(0)} ms; lan_display_status meanwhile: ${w.length} calls, median ${median(w).toFixed(1)} ms, max ${Math.max(...w).toFixed(1)} ms  (goal: max at most 50 ms)`,
  );
  await s.del();
} finally {
  await driver.stop();
  sink.close();
}
