const GIFT_CARD_CODE = /^(GC-)([0-9A-Z]{4})([0-9A-Z]{4})([0-9A-Z]{4})$/;

/** A gift-card code as people read it: "GC-ABCD-EFGH-JKLM"; any other code is returned as it is. */
export function formatStoredValueCode(code: string): string {
  const m = GIFT_CARD_CODE.exec(code);
  return m ? `${m[1]}${m[2]}-${m[3]}-${m[4]}` : code;
}
