import { useTranslation } from "react-i18next";
import { useQuery } from "@tanstack/react-query";
import { useAuthToken } from "../../../api/session";
import { ReceiptPreview } from "../../../printer";
import { companyIdentityQuery, establishmentLegalQuery, establishmentLocaleQuery, receiptSwitchesQuery } from "../../queries";
import { SectionCard } from "../../SectionCard";

// The shop's receipt beside the footer field. It shows the records as saved,
// so a footer being typed appears once it is saved.
export function ReceiptPreviewPanel() {
  const { t } = useTranslation();
  const token = useAuthToken();
  const enabled = token !== null;
  const company = useQuery({ ...companyIdentityQuery(token), enabled });
  const legal = useQuery({ ...establishmentLegalQuery(token), enabled });
  const locale = useQuery({ ...establishmentLocaleQuery(token), enabled });
  const switches = useQuery({ ...receiptSwitchesQuery(token), enabled });
  const reading = enabled && (company.isPending || legal.isPending || locale.isPending || switches.isPending);
  return (
    <div className="pz-receipt-preview-slot">
      <SectionCard title={t("legal.preview_title")} data-testid="receipt-preview-card">
        {reading ? (
          <p className="pz-hint">{t("common.loading")}</p>
        ) : (
          <ReceiptPreview
            company={company.data ?? null}
            establishment={legal.data ?? null}
            documentSettings={locale.data ?? null}
            receiptFooter={legal.data?.receipt_footer ?? null}
            // Off unless set, on unless cleared, as the receipts print them.
            showOperator={switches.data?.receipt_show_operator === true}
            showLogo={switches.data?.receipt_show_logo !== false}
          />
        )}
      </SectionCard>
    </div>
  );
}
