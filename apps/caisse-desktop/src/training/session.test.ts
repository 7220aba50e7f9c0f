import { afterEach, describe, expect, it } from "vitest";
import { isTrainingMode, readTrainingSession } from "./session";

describe("training session", () => {
  afterEach(() => {
    sessionStorage.clear();
  });

  it("reads the tab's record", () => {
    sessionStorage.setItem("pelzo.caisse.training", JSON.stringify({ token: "tr-1", supervisorName: "Maud", startedAt: 1 }));
    expect(readTrainingSession()).toEqual({ token: "tr-1", supervisorName: "Maud", startedAt: 1 });
    expect(isTrainingMode()).toBe(true);
  });

  it("keeps a record without a supervisor name as a training session", () => {
    sessionStorage.setItem("pelzo.caisse.training", JSON.stringify({ token: "tr-1", supervisorName: 7 }));
    expect(readTrainingSession()).toMatchObject({ supervisorName: null });
  });

  it.each([null, "{broken", "null", "[]", '"on"'])("stored %j is no session", (stored) => {
    if (stored !== null) sessionStorage.setItem("pelzo.caisse.training", stored);
    expect(readTrainingSession()).toBeNull();
    expect(isTrainingMode()).toBe(false);
  });

  it("lives in the tab's session storage, not the device's", () => {
    localStorage.setItem("pelzo.caisse.training", JSON.stringify({ token: "x" }));
    expect(isTrainingMode()).toBe(false);
    localStorage.clear();
  });
});
