import { beforeEach, describe, expect, it } from "vitest";
import { DISPLAY_KEY_STORAGE, readDisplayKey, resetDisplayKeyForTest } from "./key";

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
