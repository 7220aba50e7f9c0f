import { useSyncExternalStore } from "react";

// Hash routes of the till: "#/" the sales screen, "#/settings/<segment>" a
// settings page ("#/settings" alone opens the first one).
export type Route = { screen: "sales" } | { screen: "settings"; segment: string | null };

export function parseRoute(hash: string): Route {
  const path = hash.replace(/^#/, "").replace(/^\/+/, "").replace(/\/+$/, "");
  const [first, second] = path.split("/");
  if (first === "settings") return { screen: "settings", segment: second ? decodeURIComponent(second) : null };
  return { screen: "sales" };
}

export function routeHash(route: Route): string {
  if (route.screen === "settings") return route.segment ? `#/settings/${encodeURIComponent(route.segment)}` : "#/settings";
  return "#/";
}

const currentHash = () => globalThis.location?.hash ?? "";

function subscribe(notify: () => void): () => void {
  globalThis.addEventListener("hashchange", notify);
  return () => globalThis.removeEventListener("hashchange", notify);
}

export function useRoute(): Route {
  const hash = useSyncExternalStore(subscribe, currentHash, currentHash);
  return parseRoute(hash);
}

/** Goes to a route at once (callers that may leave unsaved work go through the leave guard). */
export function goTo(route: Route, { replace = false } = {}): void {
  const hash = routeHash(route);
  if (hash === currentHash() || (hash === "#/" && currentHash() === "")) return;
  if (replace) {
    history.replaceState(history.state, "", hash);
    globalThis.dispatchEvent(new HashChangeEvent("hashchange"));
  } else {
    location.hash = hash;
  }
}
