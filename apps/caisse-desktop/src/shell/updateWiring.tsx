// Where the update service hangs on the till: the top bar's update slot and
// the mandatory-update dialog at the root, beside the signed-in shell (so it
// also covers sign-in). Both are empty until the update screens replace this file.
import type { TillActivity } from "./activity";

export interface TopBarUpdateProps {
  signedIn: boolean;
  activity: TillActivity;
}

export function TopBarUpdate(_props: TopBarUpdateProps) {
  return null;
}

export function RootUpdateDialog() {
  return null;
}
