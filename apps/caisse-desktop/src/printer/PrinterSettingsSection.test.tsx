import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { initI18n } from "../i18n";
import { PrinterSettingsSection, queueOptions } from "./PrinterSettingsSection";
import { PrinterTestStatus } from "./PrinterTestStatus";
import { DEFAULT_PRINTER_SETTINGS, savePrinterSettings, type PrinterSettings } from "./settings";
import { COMPANY, ESTABLISHMENT, LOCALE } from "./testShop";
import { usePrinterSettingsCard, type PrintState } from "./usePrinterSettingsCard";

const invoke = vi.fn();

function Card() {
  const card = usePrinterSettingsCard(COMPANY, ESTABLISHMENT, LOCALE, false);
  return (
    <>
      <PrinterSettingsSection card={card} />
      <output data-testid="draft">{JSON.stringify(card.draft)}</output>
    </>
  );
}

function mount(stored: Partial<PrinterSettings>, os: string | null) {
  if (os !== null) {
    window.__CAISSE_SHELL__ = { invoke, listen: vi.fn(async () => () => undefined) };
    window.__CAISSE_OS__ = { type: os } as Window["__CAISSE_OS__"];
  }
  savePrinterSettings({ ...DEFAULT_PRINTER_SETTINGS, ...stored });
  render(<Card />);
}

const draft = (): PrinterSettings => JSON.parse(screen.getByTestId("draft").textContent!);
const choices = () => screen.getAllByRole("radio").map((b) => b.dataset.testid);

beforeAll(async () => {
  await initI18n("fr");
});

describe("printer section", () => {
  beforeEach(() => {
    invoke.mockReset();
    invoke.mockImplementation(async (command: string) => (command === "list_system_printers" ? ["Comptoir"] : null));
  });
  afterEach(() => {
    cleanup();
    delete window.__CAISSE_SHELL__;
    delete window.__CAISSE_OS__;
    localStorage.clear();
  });

  it.each([
    ["the Linux host", "linux", ["none", "network", "system"], false],
    ["the Windows host", "windows", ["none", "network"], false],
    ["a browser", null, ["none", "network"], true],
  ])("in %s offers %j, with the browser note only outside the host", (_where, os, links, note) => {
    mount({ link: "network", host: "192.168.1.80" }, os);
    expect(choices()).toEqual(links.map((l) => `printer-link-${l}`));
    expect(screen.queryByTestId("printer-browser-note") !== null).toBe(note);
    // Outside the host nothing can be tried, and nothing says to fill the address in.
    expect(screen.getByTestId("printer-test-button").getAttribute("aria-disabled")).toBe(os === null ? "true" : null);
  });

  it("still shows the stored queue's picker on a host without system queues", () => {
    mount({ link: "system", queue: "Comptoir" }, "windows");
    expect(screen.getByTestId("printer-queue")).toBeTruthy();
    expect(screen.getByTestId("printer-test-incomplete").textContent).toMatch(/Renseignez/);
  });

  it("keeps the port and the table within their bounds: refused values never reach the draft", () => {
    mount({ link: "network", host: "192.168.1.80" }, "linux");
    for (const [testId, value] of [
      ["printer-port", "0"],
      ["printer-port", "70000"],
      ["printer-port", ""],
      ["printer-code-table", "256"],
      ["printer-code-table", "-1"],
    ] as const) {
      fireEvent.change(screen.getByTestId(testId), { target: { value } });
      expect(screen.getByTestId(testId).getAttribute("aria-invalid")).toBe("true");
    }
    expect(draft()).toMatchObject({ port: 9100, codeTable: 19 });
    fireEvent.change(screen.getByTestId("printer-port"), { target: { value: "65535" } });
    fireEvent.change(screen.getByTestId("printer-code-table"), { target: { value: "0" } });
    expect(draft()).toMatchObject({ port: 65535, codeTable: 0 });
  });

  it("offers the listed queues and the stored one the system no longer lists, and lists again on refresh", async () => {
    mount({ link: "system", queue: "Ancienne" }, "linux");
    await waitFor(() => expect([...screen.getByTestId<HTMLSelectElement>("printer-queue").options].map((o) => o.value)).toEqual(["", "Comptoir", "Ancienne"]));
    expect(screen.getByTestId<HTMLSelectElement>("printer-queue").value).toBe("Ancienne");
    invoke.mockResolvedValueOnce([]);
    act(() => screen.getByTestId("printer-queue-refresh").click());
    await waitFor(() => expect(invoke).toHaveBeenCalledTimes(2));
    expect(queueOptions([], "")).toEqual([]);
    expect(queueOptions(null, "Ancienne")).toEqual([]);
  });

  it("shows the test's failure in an error notice and the finder's in bold body text", async () => {
    invoke.mockRejectedValue("PRINTER_UNREACHABLE");
    mount({ link: "network", host: "192.168.1.80" }, "linux");
    await act(async () => screen.getByTestId("printer-test-button").click());
    expect(screen.getByTestId("printer-test-status").dataset.state).toBe("failed-unreachable");
    expect(screen.getByTestId("printer-test-status-notice").getAttribute("role")).toBe("alert");
    await act(async () => screen.getByTestId("printer-finder-button").click());
    const finder = screen.getByTestId("printer-finder-status");
    expect(finder.style.fontWeight).toBe("700");
    expect(finder.textContent).toMatch(/Imprimante injoignable/);
  });
});

describe("print status", () => {
  it.each<[PrintState, boolean, string | null]>([
    [{ status: "idle" }, true, null],
    [{ status: "working" }, true, "Envoi à l’imprimante…"],
    [{ status: "done" }, true, "Envoyé"],
    [{ status: "done" }, false, "L’impression directe fonctionne dans l’application installée sur la caisse, pas dans un navigateur."],
    [{ status: "failed", kind: "interrupted" }, true, "L’envoi s’est interrompu. Réessayez."],
    [{ status: "failed", kind: "misconfigured" }, true, "L’imprimante n’est pas réglée correctement. Vérifiez la connexion ci-dessus."],
  ])("%j inside the shell %s reads %j", (state, insideShell, text) => {
    render(<PrinterTestStatus state={state} insideShell={insideShell} doneText="Envoyé" data-testid="status" />);
    expect(screen.queryByTestId("status")?.textContent ?? null).toBe(text);
    cleanup();
  });
});
