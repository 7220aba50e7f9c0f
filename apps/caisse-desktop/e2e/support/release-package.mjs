// A "newer release" for the desktop tests: a copy of the test build whose
// version text reads another version of the same length, so the restarted
// process answers the new version through its own bridge.
import { readFileSync, writeFileSync } from "node:fs";

export function versionedCopy(binary, from, to, target) {
  if (from.length !== to.length) throw new Error(`versions ${from} and ${to} differ in length`);
  const bytes = readFileSync(binary);
  // The version is stored as a C string; only whole strings are replaced.
  const needle = Buffer.from(`${from}\0`);
  const replacement = Buffer.from(`${to}\0`);
  let count = 0;
  for (let at = bytes.indexOf(needle); at >= 0; at = bytes.indexOf(needle, at + needle.length)) {
    if (at > 0 && bytes[at - 1] !== 0 && bytes[at - 1] > 0x20 && bytes[at - 1] < 0x7f) continue;
    replacement.copy(bytes, at);
    count += 1;
  }
  if (count === 0) throw new Error(`${binary} holds no version text ${from}`);
  writeFileSync(target, bytes, { mode: 0o755 });
  return target;
}
