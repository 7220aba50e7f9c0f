import { useTranslation } from "react-i18next";
import { Modal } from "../components/Modal";
import { Button } from "../components/Button";
import { UpdateNotes } from "./UpdateNotes";
import { UpdateProgress } from "./UpdateProgress";
import type { UpdatePromptState } from "./useUpdatePrompt";
import "./update.css";

// The modal of a found release; the shell shows it while `open`.
export function UpdatePrompt({ controller }: { controller: UpdatePromptState }) {
  const { t } = useTranslation();
  const { pending, installing, installBlocked } = controller;
  if (!pending) return null;
  return (
    <Modal
      title={installing ? t("update.installing") : t("update.available_title")}
      width={640}
      dismissible={!installing}
      onClose={controller.later}
      data-testid="update-prompt"
    >
      {installing ? (
        <UpdateProgress percent={controller.progress} />
      ) : (
        <>
          <UpdateNotes pending={pending} failed={controller.status === "error"} />
          {installBlocked && (
            <p className="pz-update-blocked" role="status" data-testid="update-install-blocked">
              {t("update.install_blocked_ticket")}
            </p>
          )}
          <div className="pz-update-actions">
            <Button
              variant="primary"
              softDisabled={installBlocked}
              data-testid="update-install"
              onClick={controller.install}
            >
              {t("update.install_button")}
            </Button>
            <Button variant="secondary" data-testid="update-later" onClick={controller.later}>
              {t("update.later_button")}
            </Button>
          </div>
        </>
      )}
    </Modal>
  );
}
