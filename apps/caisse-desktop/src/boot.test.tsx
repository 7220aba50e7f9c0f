import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act } from "react";

// Each test boots a fresh page: module state (the ready flag, i18n) is per load.
async function bootFresh(language?: string) {
  vi.resetModules();
  localStorage.clear();
  if (language !== undefined) localStorage.setItem("caisse.language", language);
  document.body.innerHTML = '<div id="root"></div>';
  const calls: { command: string; renderedText: string }[] = [];
  window.__CAISSE_SHELL__ = {
    invoke: vi.fn(async (command: string) => {
      calls.push({ command, renderedText: document.getElementById("root")!.textContent ?? "" });
      return null;
    }),
    listen: vi.fn(async () => () => undefined),
  };
  const { bootInterface } = await import("./boot");
  await act(async () => {
    await bootInterface(document.getElementById("root")!);
  });
  return calls;
}

describe("interface boot", () => {
  beforeEach(() => {
    (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
  });
  afterEach(() => {
    delete window.__CAISSE_SHELL__;
  });

  it("announces readiness once, after the first render", async () => {
    const calls = await bootFresh();
    const ready = calls.filter((c) => c.command === "frontend_ready");
    expect(ready).toHaveLength(1);
    expect(ready[0].renderedText).toContain("Connectez-vous avec le compte de la boutique.");
  });

  it("renders in the stored language, loaded before the first render", async () => {
    const calls = await bootFresh("en");
    expect(calls.find((c) => c.command === "frontend_ready")?.renderedText).toContain("Sign in with the shop's account.");
  });

  it.each(["xx", "EN", ""])("falls back to French for %j", async (code) => {
    const calls = await bootFresh(code);
    expect(calls[0].renderedText).toContain("Connectez-vous avec le compte de la boutique.");
  });

  it("boots in a plain browser, where the ready call fails quietly", async () => {
    vi.resetModules();
    document.body.innerHTML = '<div id="root"></div>';
    delete window.__CAISSE_SHELL__;
    const { bootInterface } = await import("./boot");
    await act(async () => {
      await bootInterface(document.getElementById("root")!);
    });
    expect(document.body.textContent).toContain("Connectez-vous avec le compte de la boutique.");
  });
});
