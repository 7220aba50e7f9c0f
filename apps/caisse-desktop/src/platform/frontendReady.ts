import { invoke } from "./invoke";

let announced = false;

// Tells the host the interface has rendered; once per page load. Outside the
// host the call fails, which is fine.
export function announceFrontendReady(): void {
  if (announced) return;
  announced = true;
  invoke("frontend_ready").catch(() => undefined);
}
