export { companyIdentityQuery, establishmentLegalQuery, establishmentLocaleQuery } from "./queries";
export {
  fetchCompanyIdentity,
  fetchDocumentSettings,
  fetchEstablishmentLegal,
  fetchReceiptSwitches,
  type CompanyIdentity,
  type DocumentSettingsRecord,
  type EstablishmentLegal,
  type ReceiptSwitches,
} from "./shopRecords";
