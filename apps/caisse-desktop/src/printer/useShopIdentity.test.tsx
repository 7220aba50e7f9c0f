import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanup, renderHook, waitFor } from "@testing-library/react";
import { setAuthToken } from "../api/session";
import { resetMoneyForTests, setActiveCurrency } from "../money";
import { COMPANY, ESTABLISHMENT, shopBackend, withQueryClient } from "./testShop";
import { useShopIdentity } from "./useShopIdentity";

describe("useShopIdentity", () => {
  beforeEach(() => {
    setAuthToken("tok");
  });
  afterEach(() => {
    cleanup();
    setAuthToken(null);
    resetMoneyForTests();
    sessionStorage.clear();
    vi.unstubAllGlobals();
  });

  it("loads the company and the establishment, and builds the context from the records", async () => {
    const backend = shopBackend({
      "/company": COMPANY,
      "/establishments/me/legal": { ...ESTABLISHMENT, legal_country_code: "BE" },
      "/establishments/me/locale": { locale: "nl", timezone: "Europe/Brussels" },
    });
    vi.stubGlobal("fetch", backend);
    setActiveCurrency("EUR");
    const { result } = renderHook(() => useShopIdentity(), withQueryClient());
    expect(result.current.loading).toBe(true);
    await waitFor(() => expect(result.current.loading).toBe(false));
    await waitFor(() => expect(result.current.ctx.locale).toBe("nl"));
    expect(result.current.company).toMatchObject({ legal_name: "Lou SAS" });
    expect(result.current.est).toMatchObject({ commercial_name: "Chez Lou" });
    expect(result.current.ctx).toMatchObject({ countryCode: "BE", timezone: "Europe/Brussels", currency: "EUR" });
    expect(result.current.ctx.training).toBeUndefined();
    for (const [, init] of backend.mock.calls) expect(new Headers(init?.headers).get("Authorization")).toBe("Bearer tok");
  });

  it("counts a failed read as no record", async () => {
    vi.stubGlobal(
      "fetch",
      shopBackend({ "/company": new Response("{}", { status: 500 }), "/establishments/me/legal": ESTABLISHMENT }),
    );
    const { result } = renderHook(() => useShopIdentity(), withQueryClient());
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.company).toBeNull();
    expect(result.current.est).toMatchObject({ city: "Lyon" });
    // No document settings: the French profile's language and zone.
    expect(result.current.ctx).toMatchObject({ locale: "fr", timezone: "Europe/Paris" });
  });

  it("marks the context during a training session", async () => {
    sessionStorage.setItem("pelzo.caisse.training", JSON.stringify({ token: "tr", supervisorName: "Maud" }));
    vi.stubGlobal("fetch", shopBackend({ "/company": COMPANY, "/establishments/me/legal": ESTABLISHMENT }));
    const { result } = renderHook(() => useShopIdentity(), withQueryClient());
    await waitFor(() => expect(result.current.loading).toBe(false));
    expect(result.current.ctx.training?.supervisorLine).toContain("Maud");
  });

  it("asks nothing without a session", () => {
    setAuthToken(null);
    const backend = shopBackend({});
    vi.stubGlobal("fetch", backend);
    const { result } = renderHook(() => useShopIdentity(), withQueryClient());
    expect(result.current).toMatchObject({ loading: false, company: null, est: null });
    expect(backend).not.toHaveBeenCalled();
  });
});
