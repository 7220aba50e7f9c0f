import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fetchCompanyIdentity, fetchDocumentSettings, fetchEstablishmentLegal, fetchReceiptSwitches } from "./shopRecords";

const fetchMock = vi.fn<typeof fetch>();
const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });

describe("shop record readers", () => {
  beforeEach(() => {
    fetchMock.mockReset();
    vi.stubGlobal("fetch", fetchMock);
  });
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it("reads each record from its path with the token given", async () => {
    fetchMock.mockImplementation(async () => json({}));
    await fetchCompanyIdentity("t");
    await fetchEstablishmentLegal("t");
    await fetchDocumentSettings("t");
    await fetchReceiptSwitches("t");
    const paths = fetchMock.mock.calls.map(([url]) => new URL(String(url)).pathname);
    expect(paths).toEqual(["/company", "/establishments/me/legal", "/establishments/me/locale", "/establishments/me/receipt"]);
    expect(new Headers(fetchMock.mock.calls[0][1]?.headers).get("Authorization")).toBe("Bearer t");
  });

  it("keeps text fields only, so a layout never meets another type", async () => {
    fetchMock.mockResolvedValue(json({ commercial_name: "Chez Lou", city: 75, receipt_footer: null, secret: "x" }));
    const est = await fetchEstablishmentLegal("t");
    expect(est).toMatchObject({ commercial_name: "Chez Lou", city: null, receipt_footer: null });
    expect(est).not.toHaveProperty("secret");
  });

  it("reads the document settings and the receipt switches with their defaults", async () => {
    fetchMock.mockResolvedValueOnce(json({ locale: "de", timezone: "Europe/Berlin" }));
    await expect(fetchDocumentSettings("t")).resolves.toEqual({ locale: "de", timezone: "Europe/Berlin", timezone_locked: false });
    fetchMock.mockResolvedValueOnce(json({}));
    await expect(fetchReceiptSwitches("t")).resolves.toEqual({ receipt_show_operator: false, receipt_show_logo: true });
    fetchMock.mockResolvedValueOnce(json({ receipt_show_operator: true, receipt_show_logo: false }));
    await expect(fetchReceiptSwitches("t")).resolves.toEqual({ receipt_show_operator: true, receipt_show_logo: false });
  });

  it("rejects a failed read instead of answering an empty record", async () => {
    fetchMock.mockResolvedValue(json({ message: "FORBIDDEN" }, 403));
    await expect(fetchCompanyIdentity("t")).rejects.toMatchObject({ status: 403 });
  });
});
