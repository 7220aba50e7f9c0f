import * as Dialog from "@radix-ui/react-dialog";
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useOverlayOpen } from "../shell/overlays";

export interface ModalProps {
  title: ReactNode;
  width?: number;
  onClose: () => void;
  dismissible?: boolean;
  showCloseButton?: boolean;
  children?: ReactNode;
  "data-testid"?: string;
}

// A modal dialog. When `dismissible` is false neither Escape nor a press on
// the backdrop closes it; only the dialog's own actions do.
export function Modal({
  title,
  width = 460,
  onClose,
  dismissible = true,
  showCloseButton = false,
  children,
  "data-testid": testId = "modal",
}: ModalProps) {
  const { t } = useTranslation();
  useOverlayOpen();
  return (
    <Dialog.Root open onOpenChange={(open) => !open && dismissible && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="pz-overlay" data-testid={`${testId}-backdrop`} />
        <Dialog.Content
          className="pz-modal"
          style={{ width }}
          data-testid={testId}
          aria-describedby={undefined}
          onEscapeKeyDown={(e) => !dismissible && e.preventDefault()}
          onPointerDownOutside={(e) => !dismissible && e.preventDefault()}
          onInteractOutside={(e) => !dismissible && e.preventDefault()}
        >
          <Dialog.Title className="pz-modal-title">{title}</Dialog.Title>
          {children}
          {showCloseButton && (
            <button type="button" className="pz-button pz-modal-close" data-testid={`${testId}-close`} onClick={onClose}>
              {t("common.close")}
            </button>
          )}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
