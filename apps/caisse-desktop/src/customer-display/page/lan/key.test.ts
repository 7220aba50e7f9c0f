import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DISPLAY_KEY_STORAGE, onDisplayKeyLink, readDisplayKey, resetDisplayKeyForTest } from "./key";

const KEY = "abcDEF012_-".padEnd(43, "x");

beforeEach(() => {
  localStorage.clear();
  resetDisplayKeyForTest();
  window.history.replaceState(null, "", "/ecran");
});

const at = (hash: string) => {
  window.history.replaceState(null, "", "/ecran" + hash);
  return readDisplayKey();
};

describe("display key at start", () => {
  it("takes a valid key from the fragment, stores it and leaves the bare path", () => {
    expect(at("#k=" + KEY)).toBe(KEY);
    expect(localStorage.getItem(DISPLAY_KEY_STORAGE)).toBe(KEY);
    expect(window.location.pathname + window.location.hash).toBe("/ecran");
    expect(at("")).toBe(KEY);
  });

  it.each([
    ["31 characters", "#k=" + "a".repeat(31)],
    ["padding", "#k=" + "a".repeat(42) + "="],
    ["no k", "#x=" + KEY],
  ])("removes a fragment without a valid key (%s) and keeps the stored key", (_name, hash) => {
    localStorage.setItem(DISPLAY_KEY_STORAGE, KEY);
    expect(at(hash)).toBe(KEY);
    expect(window.location.hash).toBe("");
  });

  it("holds the key in memory when storage refuses it", () => {
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = () => {
      throw new Error("quota");
    };
    try {
      expect(at("#k=" + KEY)).toBe(KEY);
      expect(at("")).toBe(KEY);
    } finally {
      Storage.prototype.setItem = setItem;
    }
  });
});

describe("a display link opened on a page already shown", () => {
  const OTHER = "Zz9".padEnd(43, "y");
  let stop: (() => void) | null = null;
  afterEach(() => stop?.());

  // Going to the same address with only another fragment fires hashchange.
  const follow = (hash: string) => {
    window.history.replaceState(null, "", "/ecran" + hash);
    window.dispatchEvent(new HashChangeEvent("hashchange"));
  };

  it.each([
    ["a valid key, nothing stored", null, "#k=" + KEY, KEY, KEY],
    ["a new key over a stored one", OTHER, "#k=" + KEY, KEY, KEY],
    ["a key of 31 characters", OTHER, "#k=" + "a".repeat(31), OTHER, OTHER],
    ["a fragment without k, nothing stored", null, "#x=" + KEY, null, null],
  ])("%s: handled as at the start", (_name, stored, hash, heard, kept) => {
    if (stored) localStorage.setItem(DISPLAY_KEY_STORAGE, stored);
    const listener = vi.fn();
    stop = onDisplayKeyLink(listener);
    follow(hash);
    expect(listener.mock.calls).toEqual([[heard]]);
    expect(localStorage.getItem(DISPLAY_KEY_STORAGE)).toBe(kept);
    expect(window.location.pathname + window.location.hash).toBe("/ecran");
  });

  it("leaves a change that removes the fragment alone, and stops listening when told", () => {
    const listener = vi.fn();
    stop = onDisplayKeyLink(listener);
    follow("");
    expect(listener).not.toHaveBeenCalled();
    stop();
    follow("#k=" + KEY);
    expect(listener).not.toHaveBeenCalled();
  });
});
