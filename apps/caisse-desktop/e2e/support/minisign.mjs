// Throwaway minisign keys made with the minisign tool, in the forms the
// host's update settings and release manifest take (base64 of the files).
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export function makeSigningKey() {
  const dir = mkdtempSync(join(tmpdir(), "caisse-minisign-"));
  const pub = join(dir, "key.pub");
  const sec = join(dir, "key.sec");
  execFileSync("minisign", ["-G", "-W", "-p", pub, "-s", sec], { stdio: "ignore" });
  let n = 0;
  return {
    publicKeyBase64: readFileSync(pub).toString("base64"),
    // The manifest's `signature`: the .minisig file of `bytes` saved as
    // `fileName` (the trusted comment names it; the host wants the last
    // segment of the package's address there), in base64.
    sign(bytes, fileName = "package") {
      const folder = join(dir, String(n++));
      mkdirSync(folder);
      const file = join(folder, fileName);
      writeFileSync(file, bytes);
      execFileSync("minisign", ["-S", "-s", sec, "-m", file], { stdio: "ignore" });
      return readFileSync(`${file}.minisig`).toString("base64");
    },
    dispose: () => rmSync(dir, { recursive: true, force: true }),
  };
}
