import { useQuery } from "@tanstack/react-query";
import { useAuthToken } from "../../api/session";
import { PrinterSettingsSection, usePrinterSettingsCard } from "../../printer";
import { useSettingsDrafts } from "../drafts";
import { establishmentLocaleQuery, receiptSwitchesQuery } from "../queries";
import type { SettingsPageProps } from "../registry";

// The device's receipt printer, tested with the shop's own sample receipt.
export default function PrinterSettingsPage(_props: SettingsPageProps) {
  const token = useAuthToken();
  const enabled = token !== null;
  const drafts = useSettingsDrafts();
  const locale = useQuery({ ...establishmentLocaleQuery(token), enabled });
  const switches = useQuery({ ...receiptSwitchesQuery(token), enabled });
  const card = usePrinterSettingsCard(
    drafts?.legal.company ?? null,
    drafts?.legal.estLegal ?? null,
    locale.data ?? null,
    switches.data?.receipt_show_operator === true,
  );
  return <PrinterSettingsSection card={card} />;
}
