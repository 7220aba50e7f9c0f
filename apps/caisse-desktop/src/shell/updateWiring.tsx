// Where the update service hangs on the till: the top bar's update slot (the
// background prompt controller, its badge and prompt) and the mandatory-update
// dialog at the root, beside the signed-in shell, so it also covers sign-in.
// Both load on demand: the start-up bundle holds only the update flag.
import { lazy, Suspense } from "react";
import { onAppUpdateAvailable } from "../api/realtime";
import { useUpdateRequired } from "../update/useUpdateRequired";
import type { TillActivity } from "./activity";
import { promptInstalling, usePaymentInFlight } from "./flags";

const TopBarUpdateSlot = lazy(() => import("../update/TopBarUpdateSlot"));
const UpdateRequiredDialog = lazy(() =>
  import("../update/UpdateRequiredDialog").then((m) => ({ default: m.UpdateRequiredDialog })),
);

const reportPromptInstalling = (installing: boolean) => promptInstalling.set(installing);

export interface TopBarUpdateProps {
  signedIn: boolean;
  activity: TillActivity;
}

export function TopBarUpdate({ signedIn, activity }: TopBarUpdateProps) {
  return (
    <Suspense fallback={null}>
      <TopBarUpdateSlot
        signedIn={signedIn}
        calm={activity.ticketCalm}
        blocked={activity.blocked}
        onAvailable={onAppUpdateAvailable}
        onInstallingChange={reportPromptInstalling}
      />
    </Suspense>
  );
}

export function RootUpdateDialog() {
  const required = useUpdateRequired();
  const paymentInFlight = usePaymentInFlight();
  if (!required) return null;
  return (
    <Suspense fallback={null}>
      <UpdateRequiredDialog paymentInFlight={paymentInFlight} />
    </Suspense>
  );
}
