// Where the update service hangs on the till: the top bar's update slot (the
// background prompt controller, its badge and prompt) and the mandatory-update
// dialog at the root, beside the signed-in shell, so it also covers sign-in.
// The dialogs load when first shown: the start-up bundle stays without them.
import { lazy, Suspense, useEffect } from "react";
import { onAppUpdateAvailable } from "../api/realtime";
import { UpdateBadge } from "../update/UpdateBadge";
import { useUpdatePrompt } from "../update/useUpdatePrompt";
import { useUpdateRequired } from "../update/useUpdateRequired";
import type { TillActivity } from "./activity";
import { promptInstalling, usePaymentInFlight } from "./flags";

const UpdatePrompt = lazy(() => import("../update/UpdatePrompt").then((m) => ({ default: m.UpdatePrompt })));
const UpdateRequiredDialog = lazy(() =>
  import("../update/UpdateRequiredDialog").then((m) => ({ default: m.UpdateRequiredDialog })),
);

export interface TopBarUpdateProps {
  signedIn: boolean;
  activity: TillActivity;
}

export function TopBarUpdate({ signedIn, activity }: TopBarUpdateProps) {
  const controller = useUpdatePrompt({
    signedIn,
    calm: activity.ticketCalm,
    blocked: activity.blocked,
    onAvailable: onAppUpdateAvailable,
  });
  const { installing } = controller;
  useEffect(() => promptInstalling.set(installing), [installing]);
  useEffect(() => () => promptInstalling.set(false), []);
  return (
    <>
      {controller.badgeVisible && <UpdateBadge onOpen={controller.openPrompt} />}
      {controller.open && controller.pending && (
        <Suspense fallback={null}>
          <UpdatePrompt controller={controller} />
        </Suspense>
      )}
    </>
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
