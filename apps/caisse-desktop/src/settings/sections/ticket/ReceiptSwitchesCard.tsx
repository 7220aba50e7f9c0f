import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useAuthToken } from "../../../api/session";
import { Button, Notice, Switch } from "../../../components/fields";
import { receiptSwitchesQuery } from "../../queries";
import { saveReceiptSwitch, type ReceiptSwitch } from "../../shopWrites";
import type { ReceiptSwitches } from "../../shopRecords";
import { SectionCard } from "../../SectionCard";

const SWITCHES: { flag: ReceiptSwitch; labelKey: string; testId: string }[] = [
  { flag: "receipt_show_operator", labelKey: "users.receipt_operator_label", testId: "receipt-switch-operator" },
  { flag: "receipt_show_logo", labelKey: "users.receipt_logo_label", testId: "receipt-switch-logo" },
];

// Each switch is saved the moment it is flipped; a refusal puts it back.
export function ReceiptSwitchesCard() {
  const { t } = useTranslation();
  const token = useAuthToken();
  const client = useQueryClient();
  const query = useQuery({ ...receiptSwitchesQuery(token), enabled: token !== null });
  const [pending, setPending] = useState<Partial<ReceiptSwitches>>({});
  const [failed, setFailed] = useState(false);

  const flip = async (flag: ReceiptSwitch, value: boolean) => {
    setFailed(false);
    setPending((p) => ({ ...p, [flag]: value }));
    try {
      const answer = await saveReceiptSwitch(token, flag, value);
      // The answer vouches for the flag it saved only: another switch's save may
      // have answered first with a newer value of the other one.
      if (answer) {
        client.setQueryData<ReceiptSwitches>(receiptSwitchesQuery(token).queryKey, (held) => ({ ...(held ?? answer), [flag]: answer[flag] }));
      } else await client.invalidateQueries({ queryKey: receiptSwitchesQuery(token).queryKey });
    } catch {
      setFailed(true);
    } finally {
      setPending(({ [flag]: _done, ...rest }) => rest);
    }
  };

  return (
    <SectionCard title={t("legal.receipt_switches_title")} maxWidth={520} data-testid="receipt-switches-card">
      {query.isError ? (
        <div className="pz-stack">
          <Notice tone="error" data-testid="receipt-switches-load-failed">
            {t("settingsFrame.load_failed")}
          </Notice>
          <Button onClick={() => void query.refetch()} data-testid="receipt-switches-reload">
            {t("settingsFrame.retry")}
          </Button>
        </div>
      ) : !query.data ? (
        <p className="pz-hint">{t("common.loading")}</p>
      ) : (
        <div className="pz-stack">
          {SWITCHES.map(({ flag, labelKey, testId }) => (
            <Switch
              key={flag}
              label={t(labelKey)}
              checked={pending[flag] ?? query.data![flag]}
              disabled={pending[flag] !== undefined}
              onChange={(v) => void flip(flag, v)}
              data-testid={testId}
            />
          ))}
          {failed && (
            <Notice tone="error" data-testid="receipt-switches-save-failed">
              {t("users.receipt_setting_save_failed")}
            </Notice>
          )}
        </div>
      )}
    </SectionCard>
  );
}
