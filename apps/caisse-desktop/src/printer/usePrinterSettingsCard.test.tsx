import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { testPageRows } from "@pelzo/caisse-core";
import * as i18n from "../i18n";
import { initI18n } from "../i18n";
import { ViewerContext, type Viewer } from "../team/viewer";
import { currentPrinterSettings, DEFAULT_PRINTER_SETTINGS, savePrinterSettings, type PrinterSettings } from "./settings";
import { COMPANY, ESTABLISHMENT, LOCALE } from "./testShop";
import { testPrintRows, usePrinterSettingsCard } from "./usePrinterSettingsCard";

const invoke = vi.fn();
const VIEWER: Viewer = { id: "u1", firstName: "Camille", lastName: null, email: null, isOwner: true, rights: [] };
const NETWORK: PrinterSettings = { ...DEFAULT_PRINTER_SETTINGS, link: "network", host: "192.168.1.80" };

function deferred<T = unknown>() {
  let settle!: { resolve: (v: T) => void; reject: (e: unknown) => void };
  const promise = new Promise<T>((resolve, reject) => (settle = { resolve, reject }));
  return { promise, ...settle };
}

const printCalls = () => invoke.mock.calls.filter(([command]) => command === "print_raw");
const printedText = (call = 0) => String.fromCharCode(...(printCalls()[call]?.[1].bytes as number[]));

function mount(showOperator = false, establishment: object | null = ESTABLISHMENT) {
  const wrapper = ({ children }: { children: ReactNode }) => <ViewerContext.Provider value={VIEWER}>{children}</ViewerContext.Provider>;
  return renderHook(() => usePrinterSettingsCard(COMPANY, establishment, LOCALE, showOperator), { wrapper });
}

beforeAll(async () => {
  await initI18n("fr");
});

describe("printer card", () => {
  beforeEach(() => {
    invoke.mockReset();
    invoke.mockImplementation(async (command: string) => (command === "list_system_printers" ? ["Comptoir"] : null));
    window.__CAISSE_SHELL__ = { invoke, listen: vi.fn(async () => () => undefined) };
    window.__CAISSE_OS__ = { type: "linux" } as Window["__CAISSE_OS__"];
    savePrinterSettings(NETWORK);
  });
  afterEach(() => {
    cleanup();
    delete window.__CAISSE_SHELL__;
    delete window.__CAISSE_OS__;
    localStorage.clear();
  });

  it("prints the test from the unsaved draft: its address, width and table, the stored settings untouched", async () => {
    const { result } = mount();
    act(() => result.current.setDraft({ ...result.current.draft, host: " 127.0.0.1 ", port: 9101, columns: 32 }));
    expect(result.current.dirty).toBe(true);
    await act(() => result.current.runTest());
    expect(result.current.test).toEqual({ status: "done" });
    expect(printCalls()).toHaveLength(1);
    expect(printCalls()[0]![1].target).toEqual({ kind: "network", host: "127.0.0.1", port: 9101 });
    expect(printedText()).toContain("32 cols");
    expect(printedText()).toContain("Chez Lou");
    expect(currentPrinterSettings()).toEqual(NETWORK);
  });

  it("keeps one print at a time: presses while one runs do nothing, and the mark clears when it ends", async () => {
    const printing = deferred();
    invoke.mockImplementation(() => printing.promise);
    const { result } = mount();
    let first!: Promise<void>;
    act(() => {
      first = result.current.runTest();
    });
    await waitFor(() => expect(printCalls()).toHaveLength(1));
    expect(result.current.test.status).toBe("working");
    await act(() => result.current.runFinder());
    await act(() => result.current.runTest());
    expect(printCalls()).toHaveLength(1);
    expect(result.current.finder).toEqual({ status: "idle" });
    await act(async () => {
      printing.resolve(null);
      await first;
    });
    invoke.mockResolvedValue(null);
    await act(() => result.current.runFinder());
    expect(printCalls()).toHaveLength(2);
    expect(result.current.finder).toEqual({ status: "done" });
  });

  it.each([
    ["PRINTER_UNREACHABLE", "unreachable"],
    ["PRINTER_WRITE_FAILED", "interrupted"],
    ["PRINTER_ADDRESS_INVALID", "misconfigured"],
    ["PRINTER_QUEUE_INVALID", "misconfigured"],
    ["target: invalid argument", "interrupted"],
  ])("a host answering %j fails the print as %s, and the next press runs again", async (code, kind) => {
    invoke.mockRejectedValue(code);
    const { result } = mount();
    await act(() => result.current.runFinder());
    expect(result.current.finder).toEqual({ status: "failed", kind });
    await act(() => result.current.runFinder());
    expect(printCalls()).toHaveLength(2);
  });

  it("fails as interrupted when the receipt cannot be made, a failure that is not the printer's", async () => {
    const load = vi.spyOn(i18n, "documentTranslator").mockRejectedValueOnce(new Error("tables not loaded"));
    const { result } = mount();
    await act(() => result.current.runTest());
    expect(result.current.test).toEqual({ status: "failed", kind: "interrupted" });
    expect(printCalls()).toHaveLength(0);
    load.mockRestore();
  });

  it("does nothing while the draft cannot print, and nothing at all outside the desktop shell", async () => {
    const { result } = mount();
    act(() => result.current.setDraft({ ...result.current.draft, host: "   " }));
    expect(result.current.canTest).toBe(false);
    await act(() => result.current.runTest());
    expect(result.current.test).toEqual({ status: "idle" });
    delete window.__CAISSE_SHELL__;
    act(() => result.current.setDraft(NETWORK));
    expect(result.current.canTest).toBe(false);
    await act(() => result.current.runFinder());
    expect(invoke).not.toHaveBeenCalled();
  });

  it("lists the queues on opening with a system link, on each switch to it and on refresh; only the latest answer counts", async () => {
    savePrinterSettings({ ...DEFAULT_PRINTER_SETTINGS, link: "system", queue: "Comptoir" });
    const { result } = mount();
    expect(result.current.queues).toBeNull();
    await waitFor(() => expect(result.current.queues).toEqual(["Comptoir"]));
    act(() => result.current.setDraft({ ...result.current.draft, link: "network" }));
    act(() => result.current.setDraft({ ...result.current.draft, link: "system" }));
    await waitFor(() => expect(result.current.queues).toEqual(["Comptoir"]));

    const slow = deferred<string[]>();
    invoke.mockImplementationOnce(() => slow.promise).mockImplementationOnce(async () => ["Bar", "Comptoir"]);
    act(() => result.current.refreshQueues());
    act(() => result.current.refreshQueues());
    await waitFor(() => expect(result.current.queues).toEqual(["Bar", "Comptoir"]));
    await act(async () => slow.resolve(["Stale"]));
    expect(result.current.queues).toEqual(["Bar", "Comptoir"]);
    expect(invoke.mock.calls.filter(([c]) => c === "list_system_printers")).toHaveLength(4);
  });

  it("saves the draft sanitised and starts again from the stored value; discard drops the draft", () => {
    const { result } = mount();
    act(() => result.current.setDraft({ ...result.current.draft, host: " 10.0.0.9 ", columns: 42, extra: 1 } as PrinterSettings));
    act(() => result.current.save());
    expect(JSON.parse(localStorage.getItem("caisse.printer")!)).toEqual({ ...NETWORK, host: " 10.0.0.9 ", columns: 42 });
    expect(result.current.dirty).toBe(false);
    expect(result.current.draft).toBe(currentPrinterSettings());
    act(() => result.current.setDraft({ ...result.current.draft, cut: false }));
    act(() => result.current.discard());
    expect(result.current.draft.cut).toBe(true);
    expect(result.current.dirty).toBe(false);
  });
});

describe("test print rows", () => {
  const none = () => "";
  const texts = (rows: ReturnType<typeof testPrintRows>) => rows.flatMap((r) => (r.kind === "text" ? [r.text] : []));

  it("is the test page alone for a shop without a header or a legal line", () => {
    expect(testPrintRows(null, null, LOCALE, true, "Camille", 42, none)).toEqual(testPageRows(42));
  });

  it("puts one blank row between the sample receipt and the test page, never a logo, and the seller only when shown", () => {
    const withLogo = { ...ESTABLISHMENT, logo_url: "http://localhost:9000/logo.png", receipt_footer: "Merci !" };
    const shown = testPrintRows(COMPANY, withLogo, LOCALE, true, "Camille", 48, none);
    const page = testPageRows(48);
    expect(shown.slice(-page.length)).toEqual(page);
    expect(shown[shown.length - page.length - 1]).toEqual({ kind: "blank" });
    expect(shown.some((r) => r.kind === "logo")).toBe(false);
    expect(texts(shown).some((t) => t.includes("Camille"))).toBe(true);
    expect(texts(shown).some((t) => t.includes("Merci !"))).toBe(true);
    const hidden = testPrintRows(COMPANY, withLogo, LOCALE, false, "Camille", 48, none);
    expect(texts(hidden).some((t) => t.includes("Camille"))).toBe(false);
  });
});
