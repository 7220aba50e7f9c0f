import { useTranslation } from "react-i18next";
import { Button } from "../../components/fields";
import { Modal } from "../../components/Modal";
import { SignInForm } from "./SignInForm";
import type { Viewer } from "../../team/viewer";

// Over the screens when the backend ended the session: signing in again as
// the same operator goes on with everything as it was; leaving drops it.
export default function SessionEndedDialog({ viewer, onLeave }: { viewer: Viewer; onLeave: () => void }) {
  const { t } = useTranslation();
  return (
    <Modal title={t("signIn.ended_title")} dismissible={false} onClose={onLeave} data-testid="session-ended">
      <p>{t("signIn.ended_message")}</p>
      <SignInForm initialEmail={viewer.email ?? ""} />
      <div className="pz-dialog-actions">
        <Button onClick={onLeave} data-testid="session-ended-leave">
          {t("signIn.ended_leave")}
        </Button>
      </div>
    </Modal>
  );
}
