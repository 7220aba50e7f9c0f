// Where the update service hangs on the till: the top bar's update slot (the
// background prompt controller, its badge and prompt) and the mandatory-update
// dialog at the root, beside the signed-in shell, so it also covers sign-in.
import { useEffect } from "react";
import { onAppUpdateAvailable } from "../api/realtime";
import { UpdateBadge, UpdatePrompt, UpdateRequiredDialog, useUpdatePrompt } from "../update";
import type { TillActivity } from "./activity";
import { promptInstalling, usePaymentInFlight } from "./flags";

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
      {controller.open && controller.pending && <UpdatePrompt controller={controller} />}
    </>
  );
}

export function RootUpdateDialog() {
  const paymentInFlight = usePaymentInFlight();
  return <UpdateRequiredDialog paymentInFlight={paymentInFlight} />;
}
