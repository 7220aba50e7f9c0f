import { CustomerDisplayApp } from "./App";
import { NULL_LINK } from "./link";

// A tablet at /ecran: pairing and the LAN link take their place here. Until
// then it shows the blank screen with its zoom control.
export function LanDisplayRoot() {
  return <CustomerDisplayApp link={NULL_LINK} lan />;
}
