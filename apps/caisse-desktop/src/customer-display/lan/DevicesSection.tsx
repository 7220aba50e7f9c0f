import { useTranslation } from "react-i18next";
import { Button, Notice, Switch } from "../../components/fields";
import { Modal } from "../../components/Modal";
import { SectionCard } from "../../settings/SectionCard";
import { PairingDialog } from "./PairingDialog";
import { useLanDevicesSection } from "./useLanDevicesSection";

// Tablets on the shop's Wi-Fi: the switch, the server's state, pairing and
// disconnecting every device. Shown only in the desktop application.
export function DevicesSection() {
  const { t } = useTranslation();
  const m = useLanDevicesSection(true);
  if (!m.available) return null;
  const { status } = m;
  const running = status.running;
  return (
    <SectionCard
      title={t("displaySettings.devices_title")}
      description={t("settings_caisse.applies_now")}
      data-testid="other-devices-section"
    >
      <div className="pz-stack">
        <Switch
          label={t("displaySettings.devices_label")}
          hint={t("displaySettings.devices_description")}
          checked={m.on}
          onChange={m.setOn}
          data-testid="other-devices-enabled"
        />
        {m.on && (
          <>
            {m.firewallHint && (
              <Notice tone="information" data-testid="other-devices-firewall">
                {t("displaySettings.devices_firewall_hint")}
              </Notice>
            )}
            {running && !m.startFailure && m.addressChanged && (
              <Notice tone="information" data-testid="other-devices-address-changed">
                {t("displaySettings.devices_address_changed")}
              </Notice>
            )}
            {m.startFailure && (
              <div className="pz-stack">
                <Notice tone="error" data-testid={m.startFailure === "bind" ? "other-devices-bind-failed" : "other-devices-start-failed"}>
                  {t(m.startFailure === "bind" ? "displaySettings.devices_bind_failed" : "displaySettings.devices_start_failed")}
                </Notice>
                <div>
                  <Button data-testid="other-devices-retry" onClick={m.retry}>
                    {t("displaySettings.devices_retry")}
                  </Button>
                </div>
              </div>
            )}
            {!m.startFailure && !running && (
              <p className="pz-hint" data-testid="other-devices-starting">
                {t("displaySettings.devices_starting")}
              </p>
            )}
            {running && !status.ip && (
              <Notice tone="information" data-testid="other-devices-no-address">
                {t("displaySettings.devices_no_address")}
              </Notice>
            )}
            {running && status.ip && !status.ipIsPrivate && (
              <Notice tone="information" data-testid="other-devices-not-private">
                {t("displaySettings.devices_not_private")}
              </Notice>
            )}
            {running && (
              <div className="pz-stack">
                <div data-testid="other-devices-count" data-count={status.clients.length}>
                  {status.clients.length === 0
                    ? t("displaySettings.devices_connected_none")
                    : t("displaySettings.devices_connected", { count: status.clients.length })}
                </div>
                <div className="pz-row">
                  <Button variant="primary" data-testid="other-devices-pair" disabled={!status.ip} onClick={m.openPairing}>
                    {t("displaySettings.devices_pair")}
                  </Button>
                  <Button data-testid="other-devices-disconnect-all" onClick={m.askDisconnect}>
                    {t("displaySettings.devices_disconnect_all")}
                  </Button>
                </div>
              </div>
            )}
          </>
        )}
      </div>
      {m.pairingOpen && <PairingDialog onClose={m.closePairing} />}
      {m.confirmingDisconnect && (
        <Modal title={t("displaySettings.devices_disconnect_title")} onClose={m.cancelDisconnect} data-testid="other-devices-disconnect-dialog">
          <p>{t("displaySettings.devices_disconnect_message")}</p>
          <div className="pz-row" style={{ justifyContent: "flex-end" }}>
            <Button data-testid="other-devices-disconnect-cancel" onClick={m.cancelDisconnect}>
              {t("common.cancel")}
            </Button>
            <Button variant="danger" data-testid="other-devices-disconnect-confirm" onClick={m.disconnectAll}>
              {t("displaySettings.devices_disconnect_confirm")}
            </Button>
          </div>
        </Modal>
      )}
    </SectionCard>
  );
}
