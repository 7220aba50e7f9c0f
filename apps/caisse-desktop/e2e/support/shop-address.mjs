// A shop-network address for a tablet test: not loopback, so the page runs in
// an insecure context as on a real tablet. Only inside a private network
// namespace (nothing but loopback and the dummy links the tests add): an
// address already on such a link is used, else one is added on a dummy link
// that `remove()` deletes. Anywhere else it answers null and the test skips,
// so no test ever serves on the machine's own network.
import { execFileSync } from "node:child_process";
import { networkInterfaces } from "node:os";

const TEST_LINKS = ["d0"];
export const SHOP_IP = "10.77.0.2";

export function shopAddress() {
  // From the kernel, not /sys, which shows the namespace it was mounted in.
  let links;
  try {
    links = execFileSync("ip", ["-o", "link", "show"], { encoding: "utf8" })
      .trim()
      .split("\n")
      .map((l) => /^\d+:\s*([^:@\s]+)/.exec(l)?.[1]);
  } catch {
    return null;
  }
  if (!links.every((l) => l === "lo" || TEST_LINKS.includes(l))) return null;
  const present = Object.entries(networkInterfaces())
    .filter(([name]) => TEST_LINKS.includes(name))
    .flatMap(([, addresses]) => addresses ?? [])
    .find((a) => a.family === "IPv4" && !a.internal);
  if (present) return { ip: present.address, remove: () => undefined };
  const remove = () => execFileSync("ip", ["link", "del", "d0"], { stdio: "ignore" });
  try {
    // A dummy link where the kernel has the module, else an empty bridge.
    try {
      execFileSync("ip", ["link", "add", "d0", "type", "dummy"], { stdio: "ignore" });
    } catch {
      execFileSync("ip", ["link", "add", "d0", "type", "bridge"], { stdio: "ignore" });
    }
  } catch {
    return null;
  }
  try {
    execFileSync("ip", ["addr", "add", `${SHOP_IP}/24`, "dev", "d0"]);
    execFileSync("ip", ["link", "set", "d0", "up"]);
    // The till finds its shop address through the default route.
    execFileSync("ip", ["route", "replace", "default", "dev", "d0"]);
  } catch {
    remove();
    return null;
  }
  return { ip: SHOP_IP, remove };
}
