import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

type Api = typeof import("./index");

// The update flag is page-wide and never cleared: each test starts a fresh page.
async function freshApi(): Promise<Api> {
  vi.resetModules();
  return import("./index");
}

function answer(status: number, body: unknown): Response {
  return new Response(typeof body === "string" ? body : JSON.stringify(body), {
    status,
    headers: { "Content-Type": "application/json" },
  });
}

const fetchMock = vi.fn<typeof fetch>();

describe("backend client", () => {
  beforeEach(() => {
    fetchMock.mockReset();
    vi.stubGlobal("fetch", fetchMock);
    vi.stubEnv("VITE_API_BASE_URL", "http://127.0.0.1:3333/");
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.unstubAllEnvs();
  });

  it("calls the build's base address with the session's bearer token", async () => {
    const api = await freshApi();
    fetchMock.mockResolvedValue(answer(200, { ok: true }));
    api.setAuthToken("tok-1");
    await api.apiFetch("/company");
    await api.apiFetch("/company", { token: null });
    const [url, init] = fetchMock.mock.calls[0];
    expect(url).toBe("http://127.0.0.1:3333/company");
    expect(new Headers(init?.headers).get("Authorization")).toBe("Bearer tok-1");
    expect(new Headers(fetchMock.mock.calls[1][1]?.headers).has("Authorization")).toBe(false);
  });

  it.each([
    ["TILL_VERSION_UNSUPPORTED: till 1.2.0 is below 1.4.0", true],
    [" TILL_VERSION_UNSUPPORTED :", true],
    ["TILL_VERSION_UNSUPPORTED", true],
    ["TILL_VERSION_UNSUPPORTED_SOON: later", false],
    ["PLAN_UPGRADE_REQUIRED: TILL_VERSION_UNSUPPORTED", false],
  ])("a 426 with the message %j requires an update: %s", async (message, required) => {
    const api = await freshApi();
    fetchMock.mockResolvedValue(answer(426, { message }));
    const response = await api.apiFetch("/sales");
    expect(api.isUpdateRequired()).toBe(required);
    // The caller still gets the response, body unread.
    expect(response.status).toBe(426);
    expect(await response.json()).toEqual({ message });
  });

  it.each([
    ["another status", 400, { message: "TILL_VERSION_UNSUPPORTED: x" }],
    ["a body that is not JSON", 426, "Upgrade Required"],
    ["a message that is not text", 426, { message: { code: "TILL_VERSION_UNSUPPORTED" } }],
  ])("%s does not require an update", async (_name, status, body) => {
    const api = await freshApi();
    fetchMock.mockResolvedValue(answer(status, body));
    await api.apiFetch("/sales");
    expect(api.isUpdateRequired()).toBe(false);
  });

  it("tells each listener once, and late listeners at once", async () => {
    const api = await freshApi();
    const early = vi.fn();
    const removed = vi.fn();
    api.onUpdateRequired(early);
    api.onUpdateRequired(removed)();
    fetchMock.mockImplementation(async () => answer(426, { message: "TILL_VERSION_UNSUPPORTED: x" }));
    await api.apiFetch("/sales");
    await api.apiFetch("/refunds");
    api.markUpdateRequired();
    expect(early).toHaveBeenCalledOnce();
    expect(removed).not.toHaveBeenCalled();
    const late = vi.fn();
    api.onUpdateRequired(late);
    expect(late).toHaveBeenCalledOnce();
  });

  it("a failing listener does not keep the others from being told", async () => {
    const api = await freshApi();
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const second = vi.fn();
    api.onUpdateRequired(() => {
      throw new Error("boom");
    });
    api.onUpdateRequired(second);
    api.markUpdateRequired();
    expect(second).toHaveBeenCalledOnce();
    error.mockRestore();
  });

  it("apiJson answers the body, null for an empty one, and rejects a refusal with its code", async () => {
    const api = await freshApi();
    fetchMock.mockResolvedValueOnce(answer(200, { legal_name: "SAS Demo" }));
    await expect(api.apiJson("/company")).resolves.toEqual({ legal_name: "SAS Demo" });
    fetchMock.mockResolvedValueOnce(new Response(null, { status: 204 }));
    await expect(api.apiJson("/company")).resolves.toBeNull();
    fetchMock.mockResolvedValueOnce(answer(422, { message: "RECEIPT_FOOTER_TOO_LONG: 300 > 240" }));
    const refusal = await api.apiJson("/establishments/me/legal").catch((e: unknown) => e);
    expect(refusal).toMatchObject({ name: "ApiError", status: 422, code: "RECEIPT_FOOTER_TOO_LONG" });
    fetchMock.mockResolvedValueOnce(new Response("oops", { status: 500 }));
    await expect(api.apiJson("/company")).rejects.toThrow("HTTP 500");
  });

  it("a 401 on a call with the session's token ends the session; a refused sign-in does not", async () => {
    const api = await freshApi();
    const ended = vi.fn();
    api.onTokenRejected(ended);
    fetchMock.mockImplementation(async () => answer(401, { message: "UNAUTHENTICATED" }));
    await api.apiFetch("/auth/sign-in", { method: "POST", token: null });
    expect(ended).not.toHaveBeenCalled();
    api.setAuthToken("tok-1");
    await api.apiFetch("/company", { token: "tok-old" });
    expect(ended).not.toHaveBeenCalled();
    await api.apiFetch("/company");
    expect(ended).toHaveBeenCalledWith("tok-1");
  });

  it("a malformed answer is a failed read, not a crash", async () => {
    const api = await freshApi();
    fetchMock.mockResolvedValueOnce(new Response("{\"legal_name\": ", { status: 200 }));
    await expect(api.apiJson("/company")).rejects.toMatchObject({ name: "ApiError", code: "MALFORMED_RESPONSE" });
  });
});
