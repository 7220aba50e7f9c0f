import type { SettingsPageProps } from "../../registry";
import { ReceiptFooterCard } from "./ReceiptFooterCard";
import { ReceiptPreviewPanel } from "./ReceiptPreviewPanel";
import { ReceiptSwitchesCard } from "./ReceiptSwitchesCard";

// The ticket page: footer and switches on the left, the receipt preview beside them.
export default function TicketSettingsPage(_props: SettingsPageProps) {
  return (
    <div className="pz-ticket-settings" data-testid="ticket-settings">
      <div className="pz-stack pz-ticket-settings-form">
        <ReceiptFooterCard />
        <ReceiptSwitchesCard />
      </div>
      <ReceiptPreviewPanel />
    </div>
  );
}
