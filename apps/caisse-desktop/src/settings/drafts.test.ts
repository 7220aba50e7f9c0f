import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, renderHook } from "@testing-library/react";
import { createElement, type ReactNode } from "react";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { changedDraft, draftKey, settleDraft, SettingsDraftsProvider, useKeyedDraft, useSettingsDrafts } from "./drafts";

const trimmedSame = (a: string, b: string) => a.trim() === b.trim();

describe("a draft after its save answers", () => {
  it.each([
    ["nothing typed since: no draft left", "AB", "AB", "AB", undefined],
    ["typed on during the save: kept", "ABC", "AB", "AB", "ABC"],
    ["typed on, then back to what was sent: no draft left", "AB", "AB", "AB", undefined],
    ["what was sent is stored trimmed: no draft left", "  AB  ", "  AB  ", "AB", undefined],
    ["typed since, but only spaces around the stored text: no change", "AB ", "AB", "AB", undefined],
    ["emptied during the save: kept", "", "AB", "AB", ""],
    ["no draft any more (discarded during the save)", undefined, "AB", "AB", undefined],
  ] as const)("%s", (_name, draft, sent, stored, expected) => {
    expect(settleDraft<string>(draft, sent, stored, trimmedSame)).toBe(expected);
  });

  interface Form {
    welcome: string;
    thanks: string;
    qr: boolean;
  }
  const sameForm = (a: Form, b: Form) => JSON.stringify(a) === JSON.stringify(b);
  const sent: Form = { welcome: "Bonjour", thanks: "", qr: true };

  it.each([
    ["the form as sent: no draft left", sent, sent, undefined],
    ["a field typed during the save stays, the sent ones take the stored value", { ...sent, thanks: "Merci" }, sent, { ...sent, thanks: "Merci" }],
    [
      "a sent field the backend stored otherwise follows the record; the one changed since is kept",
      { ...sent, welcome: "Bonjour ", qr: false },
      { ...sent, welcome: "Bonjour " },
      { ...sent, qr: false },
    ],
    ["a field changed since, then back to the stored value: no change", { ...sent, thanks: "" }, { ...sent, thanks: "Au revoir" }, undefined],
  ] as const)("record: %s", (_name, draft, sentForm, expected) => {
    expect(settleDraft<Form>(draft, sentForm, { ...sent }, sameForm)).toEqual(expected);
  });
});

describe("a draft the section takes for its stored value", () => {
  it.each([
    ["the stored text itself", "A", undefined],
    ["the stored text with spaces around it", "  A  ", undefined],
    ["another text", "AB", "AB"],
    ["no draft", undefined, undefined],
  ] as const)("%s", (_name, draft, expected) => {
    expect(changedDraft<string>(draft, "A", trimmedSame)).toBe(expected);
  });
});

describe("clearing the settings screen's drafts", () => {
  afterEach(cleanup);

  it("drops the drafts of every page, and their readers see it", () => {
    const client = new QueryClient();
    const wrapper = ({ children }: { children: ReactNode }) =>
      createElement(QueryClientProvider, { client }, createElement(SettingsDraftsProvider, null, children));
    const { result } = renderHook(
      () => ({
        footer: useKeyedDraft<string>(draftKey("ticket", "receiptFooter")),
        display: useKeyedDraft<{ welcome: string }>(draftKey("customerDisplay", "edits")),
        drafts: useSettingsDrafts(),
      }),
      { wrapper },
    );
    act(() => {
      result.current.footer[1]("Fermé le lundi");
      result.current.display[1]({ welcome: "Bonjour" });
    });
    expect(result.current.drafts?.keys()).toEqual(["ticket.receiptFooter", "customerDisplay.edits"]);

    act(() => result.current.drafts?.clear());
    expect(result.current.footer[0]).toBeUndefined();
    expect(result.current.display[0]).toBeUndefined();
    expect(result.current.drafts?.keys()).toEqual([]);
  });
});
