import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import type { i18n } from "i18next";
import type { ReactNode } from "react";
import { I18nextProvider } from "react-i18next";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initI18n } from "../i18n";
import type { PendingUpdate } from "./service";

const service = vi.hoisted(() => ({
  checkForUpdate: vi.fn<() => Promise<PendingUpdate | null>>(),
  appVersion: vi.fn(async () => "1.114.0"),
}));
vi.mock("./service", () => service);
const required = vi.hoisted(() => ({ value: false, listeners: new Set<() => void>() }));
vi.mock("../api/updateRequired", () => ({
  isUpdateRequired: () => required.value,
  onUpdateRequired: (l: () => void) => {
    required.listeners.add(l);
    return () => required.listeners.delete(l);
  },
}));

import { UpdateNotes } from "./UpdateNotes";
import { UpdatePrompt } from "./UpdatePrompt";
import { UpdateRequiredDialog } from "./UpdateRequiredDialog";
import { UpdatesSection } from "./UpdatesSection";
import type { UpdatePromptState } from "./useUpdatePrompt";

let translator: i18n;
beforeAll(async () => {
  translator = await initI18n("fr");
});

function wrap(node: ReactNode) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <I18nextProvider i18n={translator}>
      <QueryClientProvider client={client}>{node}</QueryClientProvider>
    </I18nextProvider>,
  );
}

const release = (over: Partial<PendingUpdate> = {}): PendingUpdate => ({
  version: "1.115.0",
  currentVersion: "1.114.0",
  notes: "Corrections diverses",
  notesHistory: [],
  install: vi.fn(async () => undefined),
  ...over,
});
const text = (id: string) => screen.getByTestId(id).textContent;

beforeEach(() => {
  service.checkForUpdate.mockReset();
  required.value = false;
  vi.stubGlobal("fetch", vi.fn(async () => new Response("", { status: 404 })));
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("UpdateNotes", () => {
  it("falls back to the release's own notes without a history", () => {
    wrap(<UpdateNotes pending={release()} failed />);
    expect(text("update-available-message")).toBe("La version 1.115.0 est disponible. Vous utilisez la 1.114.0.");
    expect(text("update-notes-panel")).toContain("Corrections diverses");
    expect(text("update-install-error")).toMatch(/^L’installation a échoué/);
  });

  it("lists several releases by version, the older ones closed when there are many items", () => {
    const many = Array.from({ length: 6 }, (_, i) => `• Point ${i} : fait`).join("\n");
    const notesHistory = [
      { version: "1.116.0", date: "2026-12-20", notes: `Caisse\n${many}` },
      { version: "1.115.0", date: "2026-12-10", notes: many },
    ];
    wrap(<UpdateNotes pending={release({ version: "1.116.0", notesHistory })} failed={false} />);
    const toggles = screen.getAllByTestId("update-notes-entry-toggle");
    expect(toggles.map((t) => t.getAttribute("aria-expanded"))).toEqual(["true", "false"]);
    expect(toggles[1]?.textContent).toContain("· 6 nouveautés");
    fireEvent.click(toggles[1] as HTMLElement);
    expect(screen.getAllByTestId("release-notes-text")).toHaveLength(2);
  });

  it("shows a digest when every line is an item, with the details by version behind a toggle", () => {
    const notesHistory = [
      { version: "1.115.0", date: "2026-12-10", notes: "• 🎁 Cartes cadeaux : vendues en caisse", details: "Tout le détail" },
    ];
    wrap(<UpdateNotes pending={release({ notesHistory })} failed={false} />);
    expect(text("release-digest-intro")).toBe("Vous êtes en 1.114. Voici ce qui change jusqu’à la 1.115.");
    expect(text("release-digest-chips")).toBe("Vous · 1.1141.115");
    fireEvent.click(screen.getByTestId("release-digest-details-toggle"));
    expect(text("release-digest-by-version")).toContain("Tout le détail");
  });
});

function controller(over: Partial<UpdatePromptState> = {}): UpdatePromptState {
  return {
    open: true,
    badgeVisible: false,
    pending: release(),
    status: "available",
    progress: null,
    installBlocked: false,
    installing: false,
    openPrompt: vi.fn(),
    later: vi.fn(),
    install: vi.fn(),
    ...over,
  };
}

describe("UpdatePrompt", () => {
  it("Escape means later, except while installing, when only the progress shows", () => {
    const idle = controller();
    const view = wrap(<UpdatePrompt controller={idle} />);
    expect(screen.getByTestId("update-prompt").style.width).toBe("640px");
    fireEvent.keyDown(screen.getByTestId("update-prompt"), { key: "Escape" });
    expect(idle.later).toHaveBeenCalledTimes(1);
    view.unmount();

    const busy = controller({ installing: true, status: "installing", progress: 42 });
    wrap(<UpdatePrompt controller={busy} />);
    fireEvent.keyDown(screen.getByTestId("update-prompt"), { key: "Escape" });
    expect(busy.later).not.toHaveBeenCalled();
    expect(screen.queryByTestId("update-install")).toBeNull();
    expect(text("update-progress-text")).toBe("42 %");
  });

  it("a download of unknown size shows a half bar, faded, and the downloading text", () => {
    wrap(<UpdatePrompt controller={controller({ installing: true, status: "installing", progress: null })} />);
    const fill = screen.getByTestId("update-progress-fill");
    expect(fill.style.width).toBe("50%");
    expect(fill.className).toContain("pz-update-bar-fill--unknown");
    expect(text("update-progress-text")).toBe("Téléchargement…");
  });

  it("a busy ticket soft-disables install with the reason", () => {
    const c = controller({ installBlocked: true });
    wrap(<UpdatePrompt controller={c} />);
    expect(text("update-install-blocked")).toBe("Terminez ou videz le ticket en cours pour installer.");
    expect(screen.getByTestId("update-install").getAttribute("aria-disabled")).toBe("true");
  });
});

describe("UpdateRequiredDialog", () => {
  it("waits for the payment, then says the release is being published, and retries every 30 s", async () => {
    vi.useFakeTimers();
    service.checkForUpdate.mockResolvedValueOnce(null).mockRejectedValueOnce(new Error("offline")).mockResolvedValue(release());
    required.value = true;
    const view = wrap(<UpdateRequiredDialog paymentInFlight />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.queryByTestId("update-required")).toBeNull();
    expect(service.checkForUpdate).not.toHaveBeenCalled();

    view.rerender(
      <I18nextProvider i18n={translator}>
        <UpdateRequiredDialog />
      </I18nextProvider>,
    );
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByTestId("update-required").style.width).toBe("560px");
    expect(text("update-required-status")).toBe(
      "La mise à jour est en cours de publication. La caisse réessaie toute seule.",
    );
    fireEvent.keyDown(screen.getByTestId("update-required"), { key: "Escape" });
    expect(screen.getByTestId("update-required")).toBeTruthy();

    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(text("update-required-status")).toBe("Impossible de joindre le serveur de mises à jour. Nouvel essai en cours.");
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    fireEvent.click(screen.getByTestId("update-required-install"));
    expect(service.checkForUpdate).toHaveBeenCalledTimes(3);
  });
});

describe("UpdatesSection", () => {
  it("does not check until asked; a failed check and a failed install read differently", async () => {
    const onInstalling = vi.fn();
    const install = vi.fn(async () => Promise.reject(new Error("signature")));
    service.checkForUpdate.mockRejectedValueOnce(new Error("offline")).mockResolvedValue(release({ install }));
    wrap(<UpdatesSection updateInstallBlocked={false} onUpdateInstallingChange={onInstalling} />);
    await act(async () => undefined);
    expect(service.checkForUpdate).not.toHaveBeenCalled();
    expect(text("updates-installed-version")).toBe("1.114.0");

    await act(async () => fireEvent.click(screen.getByTestId("updates-check")));
    expect(text("updates-error")).toMatch(/^Impossible de contacter le serveur/);
    await act(async () => fireEvent.click(screen.getByTestId("updates-check")));
    await act(async () => fireEvent.click(screen.getByTestId("updates-install")));
    expect(text("updates-error")).toMatch(/^L’installation a échoué/);
    expect(onInstalling.mock.calls.map((c) => c[0])).toEqual([false, true, false]);
  });

  it("a blocked install is announced and ignored", async () => {
    const install = vi.fn(async () => undefined);
    service.checkForUpdate.mockResolvedValue(release({ install }));
    wrap(<UpdatesSection updateInstallBlocked onUpdateInstallingChange={() => undefined} />);
    await act(async () => fireEvent.click(screen.getByTestId("updates-check")));
    fireEvent.click(screen.getByTestId("updates-install"));
    expect(install).not.toHaveBeenCalled();
    expect(text("updates-install-blocked")).toBe("Terminez ou videz le ticket en cours pour installer.");
  });
});
