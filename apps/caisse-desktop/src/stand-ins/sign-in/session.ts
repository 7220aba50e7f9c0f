// Stand-in for the operator's sign-in: e-mail and password against the
// backend, the session kept for this tab. A later subsystem replaces this folder.
import { ApiError, apiFetch, apiJson } from "../../api/client";
import { onTokenRejected, setAuthToken } from "../../api/session";
import { createStore, useStore } from "../../shell/store";
import { viewerFromRecord, type Viewer } from "../../team/viewer";

export interface SignInSession {
  token: string;
  viewer: Viewer;
}

export interface SessionState {
  session: SignInSession | null;
  /** The backend refused the token: the screens stay, under a new sign-in. */
  ended: boolean;
}

export type SignInResult = { ok: true } | { ok: false; reason: "credentials" | "unreachable" | "refused" };

const KEY = "pelzo.caisse.session";

function readStored(): SignInSession | null {
  try {
    const raw = globalThis.sessionStorage?.getItem(KEY);
    if (!raw) return null;
    const value = JSON.parse(raw) as { token?: unknown; viewer?: unknown };
    const viewer = viewerFromRecord(value.viewer);
    return typeof value.token === "string" && value.token !== "" && viewer ? { token: value.token, viewer } : null;
  } catch {
    return null;
  }
}

function store(session: SignInSession | null): void {
  try {
    if (session) {
      const { viewer } = session;
      const record = {
        id: viewer.id,
        first_name: viewer.firstName,
        last_name: viewer.lastName,
        email: viewer.email,
        is_owner: viewer.isOwner,
        rights: viewer.rights,
      };
      globalThis.sessionStorage?.setItem(KEY, JSON.stringify({ token: session.token, viewer: record }));
    } else {
      globalThis.sessionStorage?.removeItem(KEY);
    }
  } catch {
    // storage refused: the session lasts until the page reloads
  }
}

export const sessionState = createStore<SessionState>({ session: null, ended: false });

/** Takes up a session this tab already had (a reload keeps the operator signed in). */
export function restoreSession(): void {
  const session = readStored();
  if (session) {
    sessionState.set({ session, ended: false });
    setAuthToken(session.token);
  }
}

onTokenRejected((token) => {
  const { session } = sessionState.get();
  if (!session || session.token !== token) return;
  setAuthToken(null);
  store(null);
  sessionState.set({ session, ended: true });
});

export async function signIn(email: string, password: string): Promise<SignInResult> {
  let body: unknown;
  try {
    body = await apiJson<unknown>("/auth/sign-in", {
      method: "POST",
      token: null,
      json: { email: email.trim(), password },
    });
  } catch (e) {
    if (e instanceof ApiError) return { ok: false, reason: e.status === 401 ? "credentials" : "refused" };
    return { ok: false, reason: "unreachable" };
  }
  const record = typeof body === "object" && body !== null ? (body as Record<string, unknown>) : {};
  const viewer = viewerFromRecord(record.viewer);
  if (typeof record.token !== "string" || record.token === "" || !viewer) return { ok: false, reason: "refused" };
  const session = { token: record.token, viewer };
  store(session);
  setAuthToken(session.token);
  sessionState.set({ session, ended: false });
  return { ok: true };
}

/** Ends the session here at once; telling the backend is best effort. */
export function signOut(): void {
  const { session, ended } = sessionState.get();
  if (session && !ended) {
    void apiFetch("/auth/sign-out", { method: "POST", token: session.token }).catch(() => undefined);
  }
  store(null);
  setAuthToken(null);
  sessionState.set({ session: null, ended: false });
}

export function useSessionState(): SessionState {
  return useStore(sessionState);
}
