// Settings fixed when the interface is built (Vite's VITE_* variables). Each
// getter reads its own variable, so a bad release channel breaks only the
// code that needs the channel.

export const RELEASE_CHANNELS = ["dev", "staging", "production"] as const;
export type ReleaseChannel = (typeof RELEASE_CHANNELS)[number];

export interface BuildSettings {
  apiBaseUrl: string;
  releasesBase: string;
  releaseChannel: ReleaseChannel;
  buildId: string | null;
}

type Env = Readonly<Record<string, unknown>>;

// Loopback backend of a developer machine, and the placeholder release folder
// the host also defaults to: nothing real is reached without configuration.
const DEFAULT_API_BASE_URL = "http://localhost:3333";
const DEFAULT_RELEASES_BASE = "https://releases.pelzo.example/caisse";

function text(env: Env, name: string): string {
  const v = env[name];
  return typeof v === "string" ? v.trim() : "";
}

function baseAddress(value: string, fallback: string): string {
  return (value === "" ? fallback : value).replace(/\/+$/, "");
}

export function releaseChannelFrom(value: unknown): ReleaseChannel {
  if (value === undefined || value === null || value === "") return "dev";
  if (typeof value === "string" && (RELEASE_CHANNELS as readonly string[]).includes(value)) {
    return value as ReleaseChannel;
  }
  const accepted = RELEASE_CHANNELS.map((c) => JSON.stringify(c)).join(", ");
  throw new Error(`build settings: release channel ${JSON.stringify(String(value))} is not one of ${accepted}`);
}

const apiBaseFrom = (env: Env): string => baseAddress(text(env, "VITE_API_BASE_URL"), DEFAULT_API_BASE_URL);
const releasesBaseFrom = (env: Env): string => baseAddress(text(env, "VITE_RELEASES_BASE"), DEFAULT_RELEASES_BASE);
const buildIdFrom = (env: Env): string | null => text(env, "VITE_BUILD_ID") || null;

export function buildSettingsFrom(env: Env): BuildSettings {
  return {
    apiBaseUrl: apiBaseFrom(env),
    releasesBase: releasesBaseFrom(env),
    releaseChannel: releaseChannelFrom(env.VITE_RELEASE_CHANNEL),
    buildId: buildIdFrom(env),
  };
}

const env = (): Env => import.meta.env as Env;

/** The backend's base address, without a trailing slash. */
export const apiBaseUrl = (): string => apiBaseFrom(env());

/** The releases folder (where history.json lives), without a trailing slash. */
export const releasesBase = (): string => releasesBaseFrom(env());

/** Throws when the build was given a channel other than the three accepted ones. */
export const releaseChannel = (): ReleaseChannel => releaseChannelFrom(env().VITE_RELEASE_CHANNEL);

/** The short source revision the build was made from, or null. */
export const buildId = (): string | null => buildIdFrom(env());
