import { useTranslation } from "react-i18next";
import { Button, Notice } from "../../components/fields";
import { Modal } from "../../components/Modal";
import { QRCode } from "../../components/QRCode";
import { formatCountdown, useLanPairing } from "./useLanPairing";

// Lets a new tablet get the display key: by the QR code of the link, or by
// opening the address and typing the code.
export function PairingDialog({ onClose }: { onClose(): void }) {
  const { t } = useTranslation();
  const m = useLanPairing();
  const { status } = m;
  return (
    <Modal title={t("displaySettings.pair_modal_title")} width={760} onClose={onClose} data-testid="tablet-pairing">
      <p className="pz-hint">{t("displaySettings.pair_modal_subtitle")}</p>
      {!status.running && (
        <Notice tone="information" data-testid="tablet-pairing-starting">
          {t("displaySettings.devices_starting")}
        </Notice>
      )}
      {status.running && !status.ip && (
        <Notice tone="information" data-testid="tablet-pairing-no-address">
          {t("displaySettings.devices_no_address")}
        </Notice>
      )}
      {status.running && status.ip && !status.ipIsPrivate && (
        <Notice tone="information" data-testid="tablet-pairing-not-private">
          {t("displaySettings.devices_not_private")}
        </Notice>
      )}
      {m.address && m.link && (
        <div className="pz-lan-pair-columns">
          <div className="pz-lan-pair-column pz-stack">
            <h3>{t("displaySettings.pair_qr_title")}</h3>
            <QRCode value={m.link} size={200} data-testid="tablet-pairing-qr" />
            <p className="pz-hint">{t("displaySettings.pair_qr_hint")}</p>
            <Button data-testid="tablet-pairing-copy" onClick={m.copyLink}>
              {m.copied ? t("displaySettings.pair_link_copied") : t("displaySettings.pair_link_copy")}
            </Button>
          </div>
          <div className="pz-lan-pair-column pz-stack">
            <h3>{t("displaySettings.pair_typed_title")}</h3>
            <p className="pz-hint">{t("displaySettings.pair_typed_hint")}</p>
            <strong className="pz-lan-pair-address" data-testid="tablet-pairing-address">
              {m.address}
            </strong>
            {m.code !== null && m.secondsLeft !== null && (
              <div className="pz-lan-pair-code-box">
                <div className="pz-hint">{t("displaySettings.pair_code_label")}</div>
                <div className="pz-lan-pair-code" data-testid="tablet-pairing-code">
                  {m.code}
                </div>
                <div className="pz-hint" data-testid="tablet-pairing-countdown">
                  {t("displaySettings.pair_countdown", { time: formatCountdown(m.secondsLeft) })}
                </div>
              </div>
            )}
            {m.code === null && !m.opening && (
              <Button data-testid="tablet-pairing-new-code" onClick={m.open}>
                {t("displaySettings.pair_new_code")}
              </Button>
            )}
            {m.refusal === "cooldown" && (
              <Notice tone="information" data-testid="tablet-pairing-cooldown">
                {t("displaySettings.pair_cooldown")}
              </Notice>
            )}
            {m.refusal === "failed" && (
              <Notice tone="error" data-testid="tablet-pairing-failed">
                {t("displaySettings.pair_failed")}
              </Notice>
            )}
          </div>
        </div>
      )}
      <p className="pz-hint" data-testid="tablet-pairing-fixed-address">
        {t("displaySettings.pair_fixed_address")}
      </p>
      <div className="pz-row" style={{ justifyContent: "flex-end" }}>
        <Button data-testid="tablet-pairing-done" onClick={onClose}>
          {t("common.close")}
        </Button>
      </div>
    </Modal>
  );
}
