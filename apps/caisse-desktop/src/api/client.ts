import { apiBaseUrl } from "../buildSettings";
import { currentAuthToken, reportTokenRejected } from "./session";
import { markUpdateRequired } from "./updateRequired";

export interface ApiRequest extends Omit<RequestInit, "body"> {
  /** The session token; the current session's when left out, none when null. */
  token?: string | null;
  /** A value sent as the JSON body. */
  json?: unknown;
  body?: BodyInit | null;
}

/** A refusal of the backend: `code` is the text of the body's message before its first ":". */
export class ApiError extends Error {
  readonly status: number;
  readonly code: string | null;

  constructor(status: number, message: string | null) {
    super(message ?? `HTTP ${status}`);
    this.name = "ApiError";
    this.status = status;
    this.code = message === null ? null : codeOf(message);
  }
}

const UPDATE_REFUSAL = "TILL_VERSION_UNSUPPORTED";

// A backend that accepts the connection and never answers must not leave a
// screen waiting for ever; a caller's own signal replaces this limit.
export const REQUEST_TIMEOUT_MS = 20_000;

function codeOf(message: string): string {
  const colon = message.indexOf(":");
  return (colon < 0 ? message : message.slice(0, colon)).trim();
}

async function bodyMessage(response: Response): Promise<string | null> {
  try {
    const body: unknown = await response.clone().json();
    if (typeof body === "object" && body !== null && "message" in body) {
      const { message } = body as { message: unknown };
      return typeof message === "string" ? message : null;
    }
  } catch {
    // not JSON: no message
  }
  return null;
}

function urlFor(path: string): string {
  return apiBaseUrl() + (path.startsWith("/") ? path : `/${path}`);
}

// Every REST call goes through here. A 426 refusal naming the till's version
// raises the page-wide update flag; the response still goes to the caller.
export async function apiFetch(path: string, request: ApiRequest = {}): Promise<Response> {
  const { token: given, json, headers: extra, ...init } = request;
  const token = given === undefined ? currentAuthToken() : given;
  const headers = new Headers(extra);
  if (!headers.has("Accept")) headers.set("Accept", "application/json");
  if (token) headers.set("Authorization", `Bearer ${token}`);
  if (json !== undefined) {
    headers.set("Content-Type", "application/json");
    init.body = JSON.stringify(json);
  }
  const signal = init.signal ?? AbortSignal.timeout(REQUEST_TIMEOUT_MS);
  const response = await fetch(urlFor(path), { ...init, headers, signal });
  // A refused session token ends the sign-in session; a wrong password
  // (no token sent) is only the caller's business.
  if (response.status === 401 && token) reportTokenRejected(token);
  if (response.status === 426) {
    const message = await bodyMessage(response);
    if (message !== null && codeOf(message) === UPDATE_REFUSAL) markUpdateRequired();
  }
  return response;
}

/** `apiFetch`, answering the parsed JSON body (null when empty) or rejecting with an `ApiError`. */
export async function apiJson<T>(path: string, request: ApiRequest = {}): Promise<T | null> {
  const response = await apiFetch(path, request);
  if (!response.ok) throw new ApiError(response.status, await bodyMessage(response));
  const text = await response.text();
  if (text.trim() === "") return null;
  try {
    return JSON.parse(text) as T;
  } catch {
    // A malformed answer is a failed read, with the status it came with.
    throw new ApiError(response.status, "MALFORMED_RESPONSE");
  }
}
