// A private CUPS scheduler for the printer tests: its own configuration,
// spool and log folders, a Unix socket of its own (no TCP port), started and
// stopped by the test. The host reaches it through CUPS_SERVER. Its socket://
// queues use scripts/cups-socket-backend, as Debian ships the standard
// backend only with the whole print stack.
import { spawn, execFile } from "node:child_process";
import { existsSync } from "node:fs";
import { chmod, copyFile, mkdir, mkdtemp, rm, symlink, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

const run = promisify(execFile);
const BACKEND = fileURLToPath(new URL("../../../../scripts/cups-socket-backend", import.meta.url));

export const cupsdAvailable = () => existsSync("/usr/sbin/cupsd") && existsSync("/usr/sbin/lpadmin");

export async function startCupsd() {
  const dir = await mkdtemp(join(tmpdir(), "caisse-cupsd-"));
  // The backend runs as lp: it must be able to reach its folder.
  await chmod(dir, 0o755);
  for (const sub of ["etc", "spool/tmp", "cache", "state", "log", "bin/backend"]) await mkdir(join(dir, sub), { recursive: true });
  for (const sub of ["daemon", "notifier"]) await symlink(`/usr/lib/cups/${sub}`, join(dir, "bin", sub));
  await copyFile(BACKEND, join(dir, "bin/backend/socket"));
  await chmod(join(dir, "bin/backend/socket"), 0o755);
  const socket = join(dir, "cups.sock");
  await writeFile(
    join(dir, "etc/cupsd.conf"),
    [
      `Listen ${socket}`,
      "LogLevel warn",
      "Browsing No",
      "WebInterface No",
      // A job the printer did not take is dropped, never left to block the next test.
      "ErrorPolicy abort-job",
      "DefaultPolicy open",
      "<Location />",
      "  Order allow,deny",
      "  Allow all",
      "</Location>",
      "<Policy open>",
      "  JobPrivateAccess all",
      "  JobPrivateValues none",
      "  SubscriptionPrivateAccess all",
      "  SubscriptionPrivateValues none",
      "  <Limit All>",
      "    Order deny,allow",
      "  </Limit>",
      "</Policy>",
      "",
    ].join("\n"),
  );
  await writeFile(
    join(dir, "etc/cups-files.conf"),
    [
      `ServerRoot ${dir}/etc`,
      `RequestRoot ${dir}/spool`,
      `CacheDir ${dir}/cache`,
      `StateDir ${dir}/state`,
      `TempDir ${dir}/spool/tmp`,
      `ServerBin ${dir}/bin`,
      "DataDir /usr/share/cups",
      `ErrorLog ${dir}/log/error_log`,
      `AccessLog ${dir}/log/access_log`,
      `PageLog ${dir}/log/page_log`,
      "User lp",
      "Group lp",
      "SystemGroup root",
      "",
    ].join("\n"),
  );
  const env = { ...process.env, CUPS_SERVER: socket, HOME: dir };
  let proc = null;
  const admin = (cmd, args) => run(cmd, args, { env, timeout: 10000 });

  async function start() {
    proc = spawn("/usr/sbin/cupsd", ["-f", "-c", join(dir, "etc/cupsd.conf"), "-s", join(dir, "etc/cups-files.conf")], {
      stdio: "ignore",
      env,
    });
    const end = Date.now() + 10000;
    for (;;) {
      try {
        await admin("/usr/bin/lpstat", ["-r"]);
        return;
      } catch {
        if (Date.now() > end) throw new Error("the private cupsd did not start");
        await new Promise((r) => setTimeout(r, 100));
      }
    }
  }
  async function stop() {
    if (!proc) return;
    const p = proc;
    proc = null;
    p.kill("SIGTERM");
    await new Promise((r) => (p.exitCode !== null ? r() : p.once("exit", r)));
  }
  await start();
  return {
    socket,
    dir,
    /** A raw queue sending its jobs to a loopback TCP printer. */
    addRawQueue: (name, port) => admin("/usr/sbin/lpadmin", ["-p", name, "-E", "-v", `socket://127.0.0.1:${port}`]),
    removeQueue: (name) => admin("/usr/sbin/lpadmin", ["-x", name]),
    /** Stopped and refusing jobs, as an administrator takes a printer out of use. */
    stopQueue: async (name) => {
      await admin("/usr/sbin/cupsdisable", [name]);
      await admin("/usr/sbin/cupsreject", [name]);
    },
    startQueue: async (name) => {
      await admin("/usr/sbin/cupsaccept", [name]);
      await admin("/usr/sbin/cupsenable", [name]);
    },
    start,
    stop,
    async close() {
      await stop();
      await rm(dir, { recursive: true, force: true });
    },
  };
}
