// Stand-in for the maker's release host: the folder /caisse with the release
// manifest, the release notes file and packages signed with a minisign key
// made for the run, plus fault modes and a request log for tests.
//   node apps/caisse-desktop/stand-ins/release-host/server.mjs [--port N] [--work-dir DIR]
//        [--release VERSION --package FILE]      publish one release at start
//   node …/server.mjs --work-dir DIR --print-key  make (or reuse) DIR's key, print its public key
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { pathToFileURL } from "node:url";
import { HttpError, argValue, closeAll, closeOnSignals, corsHeaders, invalid, listenAll, readBody, sendJson } from "../common.mjs";

const MODES = ["normal", "stall", "drip", "no-length", "404", "bad-signature", "not-json"];
const PLATFORM = "linux-x86_64";

// A key pair in `dir` (kept when it is already there, so a build that carries
// the public key keeps accepting this host's signatures).
export function ensureKey(dir) {
  mkdirSync(dir, { recursive: true });
  const pub = join(dir, "key.pub");
  const sec = join(dir, "key.sec");
  if (!existsSync(pub) || !existsSync(sec)) {
    rmSync(pub, { force: true });
    rmSync(sec, { force: true });
    execFileSync("minisign", ["-G", "-W", "-p", pub, "-s", sec], { stdio: "ignore" });
  }
  return { pub, sec, publicKey: readFileSync(pub).toString("base64") };
}

function sign(sec, file, signatureFile, trustedComment) {
  const args = ["-S", "-s", sec, "-m", file, "-x", signatureFile];
  if (trustedComment !== undefined) args.push("-t", trustedComment);
  execFileSync("minisign", args, { stdio: "ignore" });
  return readFileSync(signatureFile).toString("base64");
}

const SAFE_FILE = /^[A-Za-z0-9._-]+$/;

function today() {
  return new Date().toISOString();
}

export async function startReleaseHost({ port = 9000, hosts = ["127.0.0.1", "::1"], workDir, quiet = true } = {}) {
  const ownDir = !workDir;
  const dir = workDir ?? mkdtempSync(join(tmpdir(), "caisse-release-host-"));
  const key = ensureKey(dir);
  // A second key for the bad-signature mode: a real signature, by the wrong signer.
  const otherKey = ensureKey(join(dir, "other-key"));
  const packages = join(dir, "packages");
  mkdirSync(packages, { recursive: true });

  const state = {
    releases: [], // newest last: { version, notes, pub_date, file, bytes, signature, badSignature }
    history: null, // replaces history.json's body when set
    mode: { mode: "normal", drip_bytes_per_s: 65536 },
    log: [],
    held: new Set(),
  };
  let base = "";

  function release(body) {
    if (body === null || typeof body !== "object") throw invalid("body");
    const { version, notes = `Version ${body.version}`, details, package: pkg, history, pub_date } = body;
    if (typeof version !== "string" || !/^\d+\.\d+\.\d+([-+][0-9A-Za-z.-]+)?$/.test(version)) throw invalid("version");
    if (typeof notes !== "string") throw invalid("notes");
    if (details !== undefined && typeof details !== "string") throw invalid("details");
    if (typeof pkg !== "string" || !existsSync(pkg) || !statSync(pkg).isFile()) throw invalid("package");
    const file = body.file ?? `caisse-pelzo-${version}`;
    if (typeof file !== "string" || !SAFE_FILE.test(file)) throw invalid("file");
    const trusted = body.trusted_comment;
    if (trusted !== undefined && typeof trusted !== "string") throw invalid("trusted_comment");
    const copy = join(packages, file);
    copyFileSync(pkg, copy);
    const bytes = readFileSync(copy);
    const signature = sign(key.sec, copy, `${copy}.minisig`, trusted);
    const badSignature = sign(otherKey.sec, copy, `${copy}.other-key.minisig`, trusted);
    const entry = { version, notes, details, pub_date: pub_date ?? today(), file, bytes, signature, badSignature };
    state.releases = state.releases.filter((r) => r.version !== version && r.file !== file);
    state.releases.push(entry);
    if (history !== undefined) state.history = history;
    return { version, url: `${base}/caisse/packages/${file}`, signature, size: bytes.length };
  }

  function manifest() {
    const r = state.releases[state.releases.length - 1];
    if (!r) return null;
    return {
      version: r.version,
      notes: r.notes,
      pub_date: r.pub_date,
      platforms: {
        [PLATFORM]: {
          url: `${base}/caisse/packages/${r.file}`,
          signature: state.mode.mode === "bad-signature" ? r.badSignature : r.signature,
        },
      },
    };
  }

  function historyFile() {
    if (state.history !== null) return state.history;
    return {
      versions: [...state.releases].reverse().map((r) => ({
        version: r.version,
        date: r.pub_date.slice(0, 10),
        notes: r.notes,
        ...(r.details !== undefined ? { details: r.details } : {}),
      })),
    };
  }

  function sendPackage(req, res, r, cors, entry) {
    const mode = state.mode.mode;
    const headers = { ...cors, "content-type": "application/octet-stream" };
    entry.status = 200;
    if (mode === "no-length") {
      res.writeHead(200, headers);
      const step = Math.max(1, Math.ceil(r.bytes.length / 4));
      for (let i = 0; i < r.bytes.length; i += step) res.write(r.bytes.subarray(i, i + step));
      return res.end();
    }
    headers["content-length"] = r.bytes.length;
    if (req.method === "HEAD") return res.writeHead(200, headers).end();
    if (mode === "stall") {
      // The first quarter, then nothing until the client gives up.
      res.writeHead(200, headers);
      res.write(r.bytes.subarray(0, Math.floor(r.bytes.length / 4)));
      state.held.add(res);
      res.on("close", () => state.held.delete(res));
      return;
    }
    if (mode === "drip") {
      res.writeHead(200, headers);
      const perTick = Math.max(1, Math.floor(state.mode.drip_bytes_per_s / 10));
      let at = 0;
      const timer = setInterval(() => {
        if (res.destroyed) return clearInterval(timer);
        res.write(r.bytes.subarray(at, at + perTick));
        at += perTick;
        if (at >= r.bytes.length) {
          clearInterval(timer);
          res.end();
        }
      }, 100);
      res.on("close", () => clearInterval(timer));
      return;
    }
    res.writeHead(200, headers).end(r.bytes);
  }

  function control(req, path, body) {
    switch (`${req.method} ${path}`) {
      case "POST /__control/release":
        return [200, release(body)];
      case "POST /__control/mode":
        if (body === null || typeof body !== "object" || !MODES.includes(body.mode)) throw invalid("mode");
        if (body.drip_bytes_per_s !== undefined && !(Number.isInteger(body.drip_bytes_per_s) && body.drip_bytes_per_s > 0)) {
          throw invalid("drip_bytes_per_s");
        }
        state.mode = { mode: body.mode, drip_bytes_per_s: body.drip_bytes_per_s ?? 65536 };
        if (body.mode !== "stall") for (const res of state.held) res.destroy();
        return [200, state.mode];
      case "POST /__control/reset":
        state.releases = [];
        state.history = null;
        state.mode = { mode: "normal", drip_bytes_per_s: 65536 };
        state.log.length = 0;
        for (const res of state.held) res.destroy();
        return [204];
      case "GET /__control/log":
        return [200, state.log];
      case "DELETE /__control/log":
        state.log.length = 0;
        return [204];
      default:
        throw new HttpError(404, "NOT_FOUND");
    }
  }

  const handler = async (req, res) => {
    const url = new URL(req.url, "http://localhost");
    const path = url.pathname;
    const cors = corsHeaders(req);
    const isControl = path.startsWith("/__control/");
    const entry = isControl ? null : { at: today(), method: req.method, path, accept: req.headers.accept ?? null, status: 0 };
    if (entry) state.log.push(entry);
    const answer = (status, value) => {
      if (entry) entry.status = status;
      if (!quiet) console.log(`${req.method} ${path} → ${status}`);
      sendJson(res, status, value, cors);
    };
    try {
      if (req.method === "OPTIONS") return answer(204);
      const raw = await readBody(req);
      if (isControl) {
        let body;
        try {
          body = raw.trim() === "" ? undefined : JSON.parse(raw);
        } catch {
          throw invalid("body");
        }
        const [status, value] = control(req, path, body);
        return answer(status, value);
      }
      if (req.method !== "GET" && req.method !== "HEAD") throw new HttpError(405, "METHOD_NOT_ALLOWED");
      const notJson = state.mode.mode === "not-json";
      if (path === "/caisse/latest.json") {
        const m = manifest();
        if (!m) return answer(404, { message: "NO_RELEASE" });
        if (notJson) return sendText(res, cors, entry, "<html>maintenance</html>");
        return answer(200, m);
      }
      if (path === "/caisse/history.json") {
        if (notJson) return sendText(res, cors, entry, "<html>maintenance</html>");
        return answer(200, historyFile());
      }
      const m = /^\/caisse\/packages\/([^/]+)$/.exec(path);
      const r = m && state.releases.find((x) => x.file === decodeURIComponent(m[1]));
      if (!r || state.mode.mode === "404") {
        entry.status = 404;
        return res.writeHead(404, "Not Found", { ...cors, "content-length": 0 }).end();
      }
      return sendPackage(req, res, r, cors, entry);
    } catch (e) {
      if (e instanceof HttpError) return answer(e.status, { message: e.message });
      if (!quiet) console.error(e);
      return answer(500, { message: "INTERNAL_ERROR" });
    }
  };

  const { servers, port: bound } = await listenAll(handler, { port, hosts });
  base = `http://localhost:${bound}`;
  return {
    url: base,
    port: bound,
    publicKey: key.publicKey,
    workDir: dir,
    release,
    async close() {
      for (const res of state.held) res.destroy();
      await closeAll(servers);
      if (ownDir) rmSync(dir, { recursive: true, force: true });
    },
  };
}

function sendText(res, cors, entry, text) {
  entry.status = 200;
  res.writeHead(200, { ...cors, "content-type": "text/html", "content-length": Buffer.byteLength(text) }).end(text);
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) {
  const argv = process.argv;
  const workDir = argValue(argv, "--work-dir");
  if (argv.includes("--print-key")) {
    if (!workDir) throw new Error("--print-key needs --work-dir");
    console.log(ensureKey(workDir).publicKey);
    process.exit(0);
  }
  const host = await startReleaseHost({ port: Number(argValue(argv, "--port") ?? 9000), workDir, quiet: !argv.includes("--verbose") });
  const version = argValue(argv, "--release");
  if (version) host.release({ version, package: argValue(argv, "--package"), file: basename(`caisse-pelzo-${version}`) });
  console.log(`release host stand-in: ${host.url}/caisse${version ? ` (release ${version})` : ""}`);
  closeOnSignals(host);
}
