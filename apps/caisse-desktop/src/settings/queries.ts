import { queryOptions } from "@tanstack/react-query";
import { QueryKeys } from "../api/queryKeys";
import { fetchCompanyIdentity, fetchDocumentSettings, fetchEstablishmentLegal, fetchReceiptSwitches } from "./shopRecords";
import { fetchEstablishment } from "./establishment";

// The cache entries of the shop identity; one definition for every reader, so
// a hook and a print share the same cached records.

export const companyIdentityQuery = (token: string | null) =>
  queryOptions({ queryKey: QueryKeys.companyIdentity(token), queryFn: () => fetchCompanyIdentity(token) });

export const establishmentLegalQuery = (token: string | null) =>
  queryOptions({ queryKey: QueryKeys.establishmentLegal(token), queryFn: () => fetchEstablishmentLegal(token) });

export const establishmentLocaleQuery = (token: string | null) =>
  queryOptions({ queryKey: QueryKeys.establishmentLocale(token), queryFn: () => fetchDocumentSettings(token) });

export const receiptSwitchesQuery = (token: string | null) =>
  queryOptions({ queryKey: QueryKeys.receiptSwitches(token), queryFn: () => fetchReceiptSwitches(token) });

export const establishmentQuery = (token: string | null) =>
  queryOptions({ queryKey: QueryKeys.establishment(token), queryFn: () => fetchEstablishment(token) });
