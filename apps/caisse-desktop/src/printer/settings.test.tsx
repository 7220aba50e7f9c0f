import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";

type SettingsModule = typeof import("./settings");

// The settings are read once, when the module loads: each test loads it afresh.
async function loadWith(stored: string | null): Promise<SettingsModule> {
  vi.resetModules();
  localStorage.clear();
  if (stored !== null) localStorage.setItem("caisse.printer", stored);
  return import("./settings");
}

const DEFAULTS = { link: "none", host: "", port: 9100, queue: "", columns: 48, cut: true, codeTable: 19 };

describe("printer settings", () => {
  afterEach(() => {
    cleanup();
    localStorage.clear();
    vi.restoreAllMocks();
  });

  it("replaces every unacceptable field by its default on load", async () => {
    const m = await loadWith(JSON.stringify({ link: "bluetooth", port: 0, columns: 40, cut: "yes", codeTable: 300, extra: 1 }));
    expect(m.currentPrinterSettings()).toEqual(DEFAULTS);
  });

  it.each([
    ["network", "network"],
    ["system", "system"],
    ["Network", "none"],
  ])("link %j loads as %j", async (link, expected) => {
    const m = await loadWith(JSON.stringify({ link }));
    expect(m.currentPrinterSettings().link).toBe(expected);
  });

  it.each([
    ["port", 65535, 65535],
    ["port", 65536, 9100],
    ["port", 9100.5, 9100],
    ["port", "9100", 9100],
    ["columns", 32, 32],
    ["columns", "32", 48],
    ["codeTable", 0, 0],
    ["codeTable", -1, 19],
    ["host", 42, ""],
  ])("%s %j loads as %j", async (field, value, expected) => {
    const m = await loadWith(JSON.stringify({ [field]: value }));
    expect(m.currentPrinterSettings()[field as keyof typeof DEFAULTS]).toBe(expected);
  });

  it("keeps host and queue as typed", async () => {
    const m = await loadWith(JSON.stringify({ link: "network", host: "  192.168.1.80 ", queue: " Epson " }));
    expect(m.currentPrinterSettings()).toMatchObject({ host: "  192.168.1.80 ", queue: " Epson " });
  });

  it("without a stored value gives the defaults and writes nothing", async () => {
    const m = await loadWith(null);
    expect(m.currentPrinterSettings()).toEqual(DEFAULTS);
    expect(localStorage.getItem("caisse.printer")).toBeNull();
  });

  it.each(["{not json", "null", "[1,2]", '"network"'])("stored text %j gives the defaults", async (stored) => {
    const m = await loadWith(stored);
    expect(m.currentPrinterSettings()).toEqual(DEFAULTS);
  });

  it("gives the defaults when storage cannot be read", async () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("SecurityError");
    });
    const m = await loadWith(null);
    expect(m.currentPrinterSettings()).toEqual(DEFAULTS);
  });

  it("stores the sanitised record with its seven keys in order", async () => {
    const m = await loadWith(null);
    const draft = { codeTable: 16, cut: false, columns: 42, queue: "", port: 9101, host: " 10.0.0.5", link: "network", name: "Bar" };
    m.savePrinterSettings(draft as unknown as import("./settings").PrinterSettings);
    expect(localStorage.getItem("caisse.printer")).toBe(
      '{"link":"network","host":" 10.0.0.5","port":9101,"queue":"","columns":42,"cut":false,"codeTable":16}',
    );
    expect(m.currentPrinterSettings()).toEqual({ ...DEFAULTS, link: "network", host: " 10.0.0.5", port: 9101, columns: 42, cut: false, codeTable: 16 });
  });

  it("a failed write still changes the settings of the page", async () => {
    const m = await loadWith(null);
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("QuotaExceededError");
    });
    m.savePrinterSettings({ ...m.DEFAULT_PRINTER_SETTINGS, link: "network", host: "printer.local" });
    expect(m.currentPrinterSettings().host).toBe("printer.local");
  });

  it("notifies each subscriber once per save, in order, until it unsubscribes", async () => {
    const m = await loadWith(null);
    const calls: string[] = [];
    const stopA = m.subscribePrinterSettings(() => calls.push("a"));
    m.subscribePrinterSettings(() => calls.push("b"));
    m.savePrinterSettings({ ...m.DEFAULT_PRINTER_SETTINGS, columns: 32 });
    expect(calls).toEqual(["a", "b"]);
    stopA();
    m.savePrinterSettings({ ...m.DEFAULT_PRINTER_SETTINGS, columns: 42 });
    expect(calls).toEqual(["a", "b", "b"]);
  });

  it("renders every user of the hook again with the saved settings", async () => {
    const m = await loadWith(null);
    const renders = { left: 0, right: 0 };
    function Columns({ id }: { id: "left" | "right" }) {
      const [settings] = m.usePrinterSettings();
      renders[id] += 1;
      return <span data-testid={id}>{settings.columns}</span>;
    }
    render(
      <>
        <Columns id="left" />
        <Columns id="right" />
      </>,
    );
    act(() => m.savePrinterSettings({ ...m.currentPrinterSettings(), columns: 32 }));
    expect(screen.getByTestId("left").textContent).toBe("32");
    expect(screen.getByTestId("right").textContent).toBe("32");
    expect(renders).toEqual({ left: 2, right: 2 });
  });
});
