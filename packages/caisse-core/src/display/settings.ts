// Shop-wide texts and options of the customer display.
export interface CustomerDisplaySettings {
  welcomeLine1: string | null;
  welcomeLine2: string | null;
  thanksMessage: string | null;
  reviewUrl: string | null;
  reviewCaption: string | null;
  offerSelfEntry: boolean;
  offerLanguageMenu: boolean;
  offerReceiptEmail: boolean;
  offerReceiptQr: boolean;
}

// Before the shop's record is known: the display's own wording, every option on.
export const DEFAULT_CUSTOMER_DISPLAY_SETTINGS: Readonly<CustomerDisplaySettings> = Object.freeze({
  welcomeLine1: null,
  welcomeLine2: null,
  thanksMessage: null,
  reviewUrl: null,
  reviewCaption: null,
  offerSelfEntry: true,
  offerLanguageMenu: true,
  offerReceiptEmail: true,
  offerReceiptQr: true,
});

export function defaultCustomerDisplaySettings(): CustomerDisplaySettings {
  return { ...DEFAULT_CUSTOMER_DISPLAY_SETTINGS };
}
