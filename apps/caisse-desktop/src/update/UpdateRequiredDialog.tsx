import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../components/Modal";
import { Button } from "../components/Button";
import { isMobileDevice } from "../platform/shell";
import { UpdateNotes } from "./UpdateNotes";
import { UpdateProgress } from "./UpdateProgress";
import { useAppUpdate, type AppUpdateStatus } from "./useAppUpdate";
import { useUpdateRequired } from "./useUpdateRequired";
import "./update.css";

const ignore = () => undefined;

function RequiredUpdate() {
  const { t } = useTranslation();
  const flow = useAppUpdate({ mandatory: true });
  const { status, pending } = flow;
  const installing = status === "installing";
  // What the spinner says comes from the last answer, not the check under way.
  const [settled, setSettled] = useState<AppUpdateStatus | null>(null);
  useEffect(() => {
    if (status !== "checking") setSettled(status);
  }, [status]);

  let body;
  if (installing) body = <UpdateProgress percent={flow.progress} />;
  else if (isMobileDevice()) body = <p data-testid="update-required-store">{t("update.required_store")}</p>;
  else {
    body = (
      <>
        <p data-testid="update-required-message">{t("update.required_message")}</p>
        {pending ? (
          <>
            <UpdateNotes pending={pending} failed={status === "error"} />
            <div className="pz-update-actions">
              <Button variant="primary" data-testid="update-required-install" onClick={() => void flow.install()}>
                {t("update.required_install")}
              </Button>
            </div>
          </>
        ) : (
          <>
            <div className="pz-update-waiting" role="status">
              <span className="pz-spinner" aria-hidden />
              <span>{t("update.checking")}</span>
            </div>
            <p className="pz-hint" data-testid="update-required-status">
              {settled === "error" ? t("update.required_offline") : t("update.required_publishing")}
            </p>
            <div className="pz-update-actions">
              <Button
                disabled={status === "checking"}
                data-testid="update-required-retry"
                onClick={() => void flow.check()}
              >
                {t("update.required_retry")}
              </Button>
            </div>
          </>
        )}
      </>
    );
  }
  return (
    <Modal
      title={installing ? t("update.installing") : t("update.required_title")}
      width={560}
      dismissible={false}
      onClose={ignore}
      data-testid="update-required"
    >
      {body}
    </Modal>
  );
}

// Covers every screen, sign-in included, once the backend refused this
// version; it waits for a payment under way to end.
export function UpdateRequiredDialog({ paymentInFlight = false }: { paymentInFlight?: boolean }) {
  const required = useUpdateRequired();
  if (!required || paymentInFlight) return null;
  return <RequiredUpdate />;
}
