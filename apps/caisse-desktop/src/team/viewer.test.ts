import { describe, expect, it } from "vitest";
import { hasPermission, viewerFromRecord } from "./viewer";

const cashier = viewerFromRecord({ id: "u2", first_name: "Lucas", is_owner: false, rights: ["can_sell", "can_view_customers", "bogus"] });
const owner = viewerFromRecord({ id: 1, first_name: "Camille", is_owner: true, rights: [] });

describe("permissions", () => {
  it.each([
    ["the owner holds every right", owner, "can_edit_customers", true],
    ["a cashier holds a right granted", cashier, "can_sell", true],
    ["a cashier lacks a right not granted", cashier, "can_edit_customers", false],
    ["nobody signed in holds nothing", null, "can_sell", false],
  ] as const)("%s", (_name, viewer, right, expected) => {
    expect(hasPermission(viewer, right)).toBe(expected);
  });

  it("reads the backend's viewer, keeping known rights only and refusing a record without id", () => {
    expect(cashier).toEqual({
      id: "u2",
      firstName: "Lucas",
      lastName: null,
      email: null,
      isOwner: false,
      rights: ["can_sell", "can_view_customers"],
    });
    expect(owner?.id).toBe("1");
    expect(viewerFromRecord({ first_name: "X" })).toBeNull();
    expect(viewerFromRecord("token")).toBeNull();
  });
});
