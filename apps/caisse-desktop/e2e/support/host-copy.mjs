// The test build copied into a temporary folder, so that no update a test
// installs can ever replace the build itself; with a signing key and,
// unless `releases: false`, a loopback release host.
import { copyFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { hostBinary } from "../webdriver.mjs";
import { startReleaseHost } from "./http.mjs";
import { makeSigningKey } from "./minisign.mjs";

export async function copyHost(prefix, { releases: withReleases = true } = {}) {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  const binary = join(dir, "caisse-pelzo");
  const copy = { dir, binary, releases: null, key: null };
  copy.close = async () => {
    await copy.releases?.close();
    copy.key?.dispose();
    rmSync(dir, { recursive: true, force: true });
  };
  try {
    copyFileSync(hostBinary(), binary);
    if (withReleases) copy.releases = await startReleaseHost();
    copy.key = makeSigningKey();
  } catch (e) {
    await copy.close();
    throw e;
  }
  return copy;
}
