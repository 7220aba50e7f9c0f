// A real X server with several monitors: Xorg with the dummy video driver,
// outputs set with xrandr, a window manager on top. Plain Xvfb only ever
// reports one monitor.
import { spawn, execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const CONFIG = `Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 6000 2200
  EndSubSection
EndSection
`;

function freeDisplay() {
  for (let n = 140; n < 400; n++) {
    if (!existsSync(`/tmp/.X${n}-lock`) && !existsSync(`/tmp/.X11-unix/X${n}`)) return n;
  }
  throw new Error("no free X display number");
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function startDummyX() {
  const dir = mkdtempSync(join(tmpdir(), "caisse-dummy-x-"));
  writeFileSync(join(dir, "xorg.conf"), CONFIG);
  const n = freeDisplay();
  const display = `:${n}`;
  const server = spawn(
    "Xorg",
    [display, "-noreset", "-nolisten", "tcp", "-config", join(dir, "xorg.conf"), "-configdir", join(dir, "none"), "-logfile", join(dir, "xorg.log")],
    { stdio: "ignore" },
  );
  const env = { ...process.env, DISPLAY: display };
  const x = (cmd, args) => execFileSync(cmd, args, { env, encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  for (let i = 0; ; i++) {
    try {
      x("xrandr", ["--current"]);
      break;
    } catch (e) {
      if (i > 100 || server.exitCode !== null) throw new Error(`Xorg did not start on ${display}: ${e.message}`);
      await sleep(100);
    }
  }
  const wm = spawn("openbox", [], { env, stdio: "ignore" });
  // Managing once it has announced itself on the root window.
  for (let i = 0; ; i++) {
    let check = "";
    try {
      check = x("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"]);
    } catch {
      // not yet
    }
    if (/window id # 0x/.test(check)) break;
    if (i > 200 || wm.exitCode !== null) throw new Error(`openbox did not start on ${display}`);
    await sleep(50);
  }
  const added = new Set();
  return {
    display,
    x,
    // One xrandr call per output: a combined call fails silently.
    plug(output, mode, x0, y0) {
      if (!added.has(`${output} ${mode}`)) {
        try {
          x("xrandr", ["--addmode", output, mode]);
        } catch {
          // DUMMY0 has every mode already
        }
        added.add(`${output} ${mode}`);
      }
      x("xrandr", ["--output", output, "--mode", mode, "--pos", `${x0}x${y0}`]);
    },
    unplug(output) {
      x("xrandr", ["--output", output, "--off"]);
    },
    // Top-level windows with this exact title, each {id, x, y, width, height, viewable}.
    windowsNamed(title) {
      let ids = [];
      try {
        ids = x("xdotool", ["search", "--name", `^${title}$`]).split("\n").filter(Boolean);
      } catch {
        return []; // none found
      }
      const out = [];
      for (const id of ids) {
        let info;
        try {
          info = x("xwininfo", ["-id", id]);
        } catch {
          continue; // gone meanwhile
        }
        const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
        if (!/Map State: IsViewable/.test(info)) continue;
        out.push({ id, x: num("Absolute upper-left X"), y: num("Absolute upper-left Y"), width: num("Width"), height: num("Height") });
      }
      return out;
    },
    prop(id, name) {
      return x("xprop", ["-id", id, name]);
    },
    // Every value a window's property takes from now on, in order, one line each.
    spy(id, name) {
      const child = spawn("xprop", ["-spy", "-id", id, name], { env, stdio: ["ignore", "pipe", "ignore"] });
      const lines = [];
      let rest = "";
      child.stdout.on("data", (chunk) => {
        const parts = (rest + chunk).split("\n");
        rest = parts.pop();
        lines.push(...parts.map((l) => l.trim()).filter(Boolean));
      });
      return { lines, stop: () => child.kill() };
    },
    async stop() {
      wm.kill();
      server.kill();
      await new Promise((r) => (server.exitCode !== null ? r() : server.once("exit", r)));
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
