import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, renderHook, waitFor } from "@testing-library/react";
import { setAuthToken } from "../api/session";
import { DEFAULT_PRINTER_SETTINGS, savePrinterSettings } from "./settings";
import { COMPANY, ESTABLISHMENT, LOCALE, shopBackend, withQueryClient } from "./testShop";
import { useGiftCardSlipPrint, type PrintableGiftCard } from "./useGiftCardSlipPrint";

const invoke = vi.fn();
const CARD: PrintableGiftCard = { id: "card-1", code: "GC-ABCDEFGHJKLM", amount_cents: 5000, expires_at: "2027-03-01T00:00:00Z" };
const SOLD_AT = "2026-03-01T10:15:00Z";

function printedText(): string {
  const bytes: number[] = invoke.mock.calls.find(([command]) => command === "print_raw")?.[1].bytes ?? [];
  return String.fromCharCode(...bytes);
}

function deferred() {
  let settle!: { resolve: (v: unknown) => void; reject: (e: unknown) => void };
  const promise = new Promise((resolve, reject) => (settle = { resolve, reject }));
  return { promise, ...settle };
}

function mount(records: Record<string, unknown> = { "/company": COMPANY, "/establishments/me/legal": ESTABLISHMENT, "/establishments/me/locale": LOCALE }) {
  const backend = shopBackend(records);
  vi.stubGlobal("fetch", backend);
  const hook = renderHook(() => useGiftCardSlipPrint("RCT-000042", SOLD_AT), withQueryClient());
  return { ...hook, backend };
}

describe("useGiftCardSlipPrint", () => {
  beforeEach(() => {
    invoke.mockReset();
    invoke.mockResolvedValue(null);
    window.__CAISSE_SHELL__ = { invoke, listen: vi.fn(async () => () => undefined) };
    window.__CAISSE_OS__ = { type: "linux" } as Window["__CAISSE_OS__"];
    savePrinterSettings({ ...DEFAULT_PRINTER_SETTINGS, link: "network", host: " 192.168.1.80", columns: 48 });
    setAuthToken("tok");
  });
  afterEach(() => {
    cleanup();
    delete window.__CAISSE_SHELL__;
    delete window.__CAISSE_OS__;
    setAuthToken(null);
    sessionStorage.clear();
    localStorage.clear();
    vi.unstubAllGlobals();
  });

  it("prints the slip to the stored printer and remembers the card as sent", async () => {
    const { result } = mount();
    expect(result.current.direct).toBe(true);
    await act(() => result.current.print(CARD));
    const call = invoke.mock.calls.find(([command]) => command === "print_raw");
    expect(call?.[1].target).toEqual({ kind: "network", host: "192.168.1.80", port: 9100 });
    expect(printedText()).toContain("GC-ABCD-EFGH-JKLM");
    expect(printedText()).toContain("RCT-000042");
    expect(printedText()).toContain("Chez Lou");
    expect(result.current).toMatchObject({ busyId: null, failure: null });
    expect([...result.current.sentIds]).toEqual(["card-1"]);
  });

  it("shows the card as busy and ignores a second press while it prints", async () => {
    const host = deferred();
    invoke.mockReturnValue(host.promise);
    const { result } = mount();
    let first!: Promise<void>;
    act(() => {
      first = result.current.print(CARD);
    });
    expect(result.current.busyId).toBe("card-1");
    await waitFor(() => expect(invoke).toHaveBeenCalledTimes(1));
    await act(() => result.current.print({ ...CARD, id: "card-2" }));
    expect(invoke).toHaveBeenCalledTimes(1);
    await act(async () => {
      host.resolve(null);
      await first;
    });
    expect(result.current.busyId).toBeNull();
    expect(result.current.sentIds.has("card-2")).toBe(false);
  });

  it.each([
    ["PRINTER_UNREACHABLE", "unreachable"],
    ["PRINTER_ADDRESS_INVALID", "misconfigured"],
    ["PRINTER_WRITE_FAILED", "interrupted"],
    ["invalid argument `bytes`", "interrupted"],
  ])("reports the host's %s as %s for that card", async (code, kind) => {
    invoke.mockRejectedValue(code);
    const { result } = mount();
    await act(() => result.current.print(CARD));
    expect(result.current.failure).toEqual({ cardId: "card-1", kind });
    expect(result.current.sentIds.size).toBe(0);
    expect(result.current.busyId).toBeNull();
  });

  it("clears the last failure when the card is printed again", async () => {
    invoke.mockRejectedValueOnce("PRINTER_UNREACHABLE");
    const { result } = mount();
    await act(() => result.current.print(CARD));
    await act(() => result.current.print(CARD));
    expect(result.current.failure).toBeNull();
    expect(result.current.sentIds.has("card-1")).toBe(true);
  });

  it.each([
    ["a card without an expiry", { ...CARD, expires_at: null }, undefined],
    ["a shop whose records did not load", CARD, {}],
  ])("reports %s as unreadable without printing", async (_name, card, records) => {
    const { result } = mount(records);
    await act(() => result.current.print(card));
    expect(result.current.failure).toEqual({ cardId: "card-1", kind: "unreadable" });
    expect(invoke).not.toHaveBeenCalled();
  });

  it("prints the training marking during a training session", async () => {
    sessionStorage.setItem("pelzo.caisse.training", JSON.stringify({ token: "tr", supervisorName: "Maud" }));
    const { result } = mount();
    await act(() => result.current.print(CARD));
    expect(printedText()).toContain("ENT-RCT-000042");
  });

  it("reads the shop records through the cache once", async () => {
    const { result, backend } = mount();
    await act(() => result.current.print(CARD));
    await act(() => result.current.print({ ...CARD, id: "card-2" }));
    expect(backend).toHaveBeenCalledTimes(3);
    expect(result.current.sentIds).toEqual(new Set(["card-1", "card-2"]));
  });

  it.each([
    ["without a configured printer", () => savePrinterSettings(DEFAULT_PRINTER_SETTINGS)],
    ["outside the desktop shell", () => delete window.__CAISSE_SHELL__],
  ])("offers no print %s, and a press does nothing", async (_name, arrange) => {
    arrange();
    const { result, backend } = mount();
    expect(result.current.direct).toBe(false);
    await act(() => result.current.print(CARD));
    expect(backend).not.toHaveBeenCalled();
    expect(invoke).not.toHaveBeenCalled();
    expect(result.current).toMatchObject({ busyId: null, failure: null });
  });

  it.each([32, 48] as const)("lays the slip out for the stored width of %i columns", async (columns) => {
    savePrinterSettings({ ...DEFAULT_PRINTER_SETTINGS, link: "network", host: "printer", columns });
    const { result } = mount();
    await act(() => result.current.print(CARD));
    const rules = printedText().match(/-{20,}/g) ?? [];
    expect(rules.length).toBeGreaterThan(0);
    expect(rules.every((rule) => rule.length === columns)).toBe(true);
  });
});
