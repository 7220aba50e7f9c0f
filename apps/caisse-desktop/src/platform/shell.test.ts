import { afterEach, describe, expect, it } from "vitest";
import { hasSystemPrinting, isInsideShell, isMobileDevice, mobilePlatform } from "./shell";
import { invoke } from "./invoke";

function inHost(type: string | undefined) {
  window.__CAISSE_SHELL__ = { invoke: async () => "pong", listen: async () => () => undefined };
  if (type) window.__CAISSE_OS__ = { type } as Window["__CAISSE_OS__"];
}

describe("platform facts", () => {
  afterEach(() => {
    delete window.__CAISSE_SHELL__;
    delete window.__CAISSE_OS__;
  });

  it.each([
    [undefined, false, false, null, false],
    ["linux", true, false, null, true],
    ["macos", true, false, null, true],
    ["windows", true, false, null, false],
    ["android", true, true, "android", false],
    ["ios", true, true, "ios", false],
  ])("host %s", (type, inside, mobile, platform, printing) => {
    if (type) inHost(type);
    expect(isInsideShell()).toBe(inside);
    expect(isMobileDevice()).toBe(mobile);
    expect(mobilePlatform()).toBe(platform);
    expect(hasSystemPrinting()).toBe(printing);
  });

  it("invoke rejects outside the host and passes through inside", async () => {
    await expect(invoke("frontend_ready")).rejects.toThrow();
    inHost("linux");
    await expect(invoke("frontend_ready")).resolves.toBe("pong");
  });
});
