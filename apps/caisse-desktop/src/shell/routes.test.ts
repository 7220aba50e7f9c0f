import { describe, expect, it } from "vitest";
import { parseRoute, routeHash } from "./routes";

describe("hash routes", () => {
  it.each([
    ["", { screen: "sales" }],
    ["#/", { screen: "sales" }],
    ["#/nowhere", { screen: "sales" }],
    ["#/settings", { screen: "settings", segment: null }],
    ["#/settings/", { screen: "settings", segment: null }],
    ["#/settings/mises-a-jour", { screen: "settings", segment: "mises-a-jour" }],
    ["#settings/customer-display/", { screen: "settings", segment: "customer-display" }],
  ])("%j", (hash, route) => {
    expect(parseRoute(hash)).toEqual(route);
  });

  it("writes back what it reads", () => {
    for (const hash of ["#/", "#/settings", "#/settings/ticket"]) expect(routeHash(parseRoute(hash))).toBe(hash);
  });
});
