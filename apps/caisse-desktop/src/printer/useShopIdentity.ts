import { useMemo } from "react";
import { useQuery } from "@tanstack/react-query";
import { receiptContextFor, type ReceiptContext } from "@pelzo/caisse-core";
import { useAuthToken } from "../api/session";
import { companyIdentityQuery, establishmentLegalQuery, establishmentLocaleQuery } from "../settings/queries";
import type { CompanyIdentity, EstablishmentLegal } from "../settings/shopRecords";
import { currentReceiptSession } from "./receiptSession";

export interface ShopIdentity {
  /** True while the company or the legal record is still being read. */
  loading: boolean;
  company: CompanyIdentity | null;
  est: EstablishmentLegal | null;
  ctx: ReceiptContext;
}

// Without a session the records cannot be read: nothing is asked and the shop
// identity is simply empty.
export function useShopIdentity(): ShopIdentity {
  const token = useAuthToken();
  const enabled = token !== null;
  const company = useQuery({ ...companyIdentityQuery(token), enabled });
  const legal = useQuery({ ...establishmentLegalQuery(token), enabled });
  const locale = useQuery({ ...establishmentLocaleQuery(token), enabled });

  // A failed read counts as no record.
  const companyRecord = company.data ?? null;
  const est = legal.data ?? null;
  const settings = locale.data ?? null;
  const session = currentReceiptSession();
  const supervisor = session.training ? session.training.supervisorName : undefined;
  const ctx = useMemo(
    () => receiptContextFor(est, settings, session),
    // The session is read on each render; its two values are what matter.
    [est, settings, session.currency, supervisor],
  );
  return { loading: enabled && (company.isPending || legal.isPending), company: companyRecord, est, ctx };
}
