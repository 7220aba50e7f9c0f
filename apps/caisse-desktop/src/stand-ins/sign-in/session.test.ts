import { afterEach, describe, expect, it, vi } from "vitest";

type Modules = typeof import("./session") & typeof import("../../api/session");

async function freshPage(stored: string | null): Promise<Modules> {
  vi.resetModules();
  sessionStorage.clear();
  if (stored !== null) sessionStorage.setItem("pelzo.caisse.session", stored);
  return { ...(await import("./session")), ...(await import("../../api/session")) };
}

const viewer = { id: "usr_1", first_name: "Camille", is_owner: true, rights: ["can_sell"] };

describe("sign-in session of the tab", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("a reload takes the stored session up again", async () => {
    const m = await freshPage(JSON.stringify({ token: "tok", viewer }));
    m.restoreSession();
    expect(m.currentAuthToken()).toBe("tok");
    expect(m.sessionState.get().session?.viewer.firstName).toBe("Camille");
  });

  it.each([
    ["not JSON", "{tok"],
    ["no token", JSON.stringify({ viewer })],
    ["no viewer", JSON.stringify({ token: "tok" })],
  ])("a stored session with %s counts as none", async (_name, stored) => {
    const m = await freshPage(stored);
    m.restoreSession();
    expect(m.currentAuthToken()).toBeNull();
    expect(m.sessionState.get().session).toBeNull();
  });

  it("a refused token ends the session but keeps the operator for signing in again", async () => {
    const m = await freshPage(JSON.stringify({ token: "tok", viewer }));
    m.restoreSession();
    m.reportTokenRejected("other");
    expect(m.sessionState.get().ended).toBe(false);
    m.reportTokenRejected("tok");
    expect(m.sessionState.get()).toMatchObject({ ended: true, session: { viewer: { id: "usr_1" } } });
    expect(m.currentAuthToken()).toBeNull();
    expect(sessionStorage.getItem("pelzo.caisse.session")).toBeNull();
  });

  it.each([
    ["a wrong password", () => new Response('{"message":"AUTH_INVALID_CREDENTIALS"}', { status: 401 }), "credentials"],
    ["a failing backend", () => new Response('{"message":"UNAVAILABLE"}', { status: 503 }), "refused"],
    ["an answer without a token", () => new Response(JSON.stringify({ viewer }), { status: 200 }), "refused"],
    ["no answer at all", () => Promise.reject(new TypeError("Failed to fetch")), "unreachable"],
  ])("%s is told apart", async (_name, reply, reason) => {
    const m = await freshPage(null);
    vi.stubGlobal("fetch", vi.fn(async () => reply()));
    expect(await m.signIn("gerant@cycles-demo.test", "x")).toEqual({ ok: false, reason });
    expect(m.currentAuthToken()).toBeNull();
  });
});
