import { lazy, Suspense, useEffect } from "react";
import { UpdateBadge } from "./UpdateBadge";
import { useUpdatePrompt, type UpdatePromptInput } from "./useUpdatePrompt";

const UpdatePrompt = lazy(() => import("./UpdatePrompt").then((m) => ({ default: m.UpdatePrompt })));

// The background prompt controller with what it shows in the top bar's slot:
// the badge, and the prompt while it is open.
export default function TopBarUpdateSlot({
  onInstallingChange,
  ...input
}: UpdatePromptInput & { onInstallingChange: (installing: boolean) => void }) {
  const controller = useUpdatePrompt(input);
  const { installing } = controller;
  useEffect(() => onInstallingChange(installing), [installing, onInstallingChange]);
  useEffect(() => () => onInstallingChange(false), [onInstallingChange]);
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
