import { invoke } from "./invoke";
import { fromBase64, toBase64 } from "./fs";

// A request made by the host on the page's behalf: no CORS, and only to the
// addresses the host's scope allows (https, and the development media server).
export interface HostFetchInit {
  method?: string;
  headers?: Record<string, string> | Array<[string, string]>;
  body?: Uint8Array | string | null;
  signal?: AbortSignal;
  // Milliseconds to wait for the connection.
  connectTimeout?: number;
  // 0 answers a redirect as it is.
  maxRedirections?: number;
}

export interface HostResponse {
  readonly status: number;
  readonly statusText: string;
  readonly ok: boolean;
  // The address answered, after redirects.
  readonly url: string;
  readonly headers: Headers;
  bytes(): Promise<Uint8Array>;
  arrayBuffer(): Promise<ArrayBuffer>;
  text(): Promise<string>;
  json(): Promise<unknown>;
  // Drops the body unread.
  cancelBody(): Promise<void>;
}

interface SendAnswer {
  status: number;
  statusText: string;
  url: string;
  headers: Array<[string, string]>;
  rid: number;
}

function abortError(): Error {
  return new DOMException("The request was aborted", "AbortError");
}

function headerPairs(headers: HostFetchInit["headers"]): Array<[string, string]> {
  if (!headers) return [];
  return Array.isArray(headers) ? headers.map(([k, v]) => [k, v]) : Object.entries(headers);
}

function readHeaders(pairs: unknown): Headers {
  const headers = new Headers();
  if (!Array.isArray(pairs)) return headers;
  for (const pair of pairs) {
    if (!Array.isArray(pair) || typeof pair[0] !== "string" || typeof pair[1] !== "string") continue;
    try {
      headers.append(pair[0], pair[1]);
    } catch {
      // a header the page's Headers refuses is left out
    }
  }
  return headers;
}

function makeResponse(answer: SendAnswer): HostResponse {
  let body: Promise<Uint8Array> | null = null;
  const bytes = () => {
    body ??= invoke<string>("http.read_body", { rid: answer.rid }).then(fromBase64);
    return body;
  };
  return {
    status: answer.status,
    statusText: answer.statusText ?? "",
    ok: answer.status >= 200 && answer.status < 300,
    url: answer.url,
    headers: readHeaders(answer.headers),
    bytes,
    arrayBuffer: async () => {
      const b = await bytes();
      return b.buffer.slice(b.byteOffset, b.byteOffset + b.byteLength) as ArrayBuffer;
    },
    text: async () => new TextDecoder().decode(await bytes()),
    json: async () => JSON.parse(new TextDecoder().decode(await bytes())) as unknown,
    cancelBody: async () => {
      if (body) return;
      body = Promise.reject(new Error("body cancelled"));
      body.catch(() => undefined);
      await invoke<void>("http.cancel_body", { rid: answer.rid });
    },
  };
}

export async function hostFetch(url: string, init: HostFetchInit = {}): Promise<HostResponse> {
  const { signal } = init;
  if (signal?.aborted) throw abortError();
  const data =
    init.body === undefined || init.body === null
      ? null
      : toBase64(typeof init.body === "string" ? new TextEncoder().encode(init.body) : init.body);
  const rid = await invoke<number>("http.fetch", {
    method: (init.method ?? "GET").toUpperCase(),
    url,
    headers: headerPairs(init.headers),
    data,
    connectTimeout: init.connectTimeout ?? null,
    maxRedirections: init.maxRedirections ?? null,
  });
  const onAbort = () => {
    void invoke("http.cancel", { rid }).catch(() => undefined);
  };
  if (signal?.aborted) {
    onAbort();
    throw abortError();
  }
  signal?.addEventListener("abort", onAbort, { once: true });
  try {
    const answer = await invoke<SendAnswer>("http.send", { rid });
    return makeResponse(answer);
  } catch (e) {
    if (signal?.aborted) throw abortError();
    throw e;
  } finally {
    signal?.removeEventListener("abort", onAbort);
  }
}
