import { useTranslation } from "react-i18next";
import { NumberField, TextField } from "../components/fields";
import type { PrinterSettings } from "./settings";

// The printer's address and port. The port field keeps to 1..65535 and never
// lets an empty or out-of-range value into the draft, so none reaches a print.
export function NetworkPrinterFields({ draft, onChange }: { draft: PrinterSettings; onChange: (draft: PrinterSettings) => void }) {
  const { t } = useTranslation();
  return (
    <div className="pz-row pz-printer-address">
      <div className="pz-printer-host">
        <TextField
          label={t("printer.host_label")}
          placeholder="192.168.1.50"
          inputMode="decimal"
          autoComplete="off"
          value={draft.host}
          onChange={(host) => onChange({ ...draft, host })}
          data-testid="printer-host"
        />
      </div>
      <div className="pz-printer-port">
        <NumberField
          label={t("printer.port_label")}
          value={draft.port}
          min={1}
          max={65535}
          required
          onChange={(port) => {
            if (port !== null) onChange({ ...draft, port });
          }}
          data-testid="printer-port"
        />
      </div>
    </div>
  );
}
