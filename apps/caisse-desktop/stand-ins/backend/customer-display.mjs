// The shop's customer-display record as the backend accepts it: texts trimmed,
// empty ones stored as null, lengths counted in code points.
const TEXTS = [
  ["welcome_line_1", 60, "CUSTOMER_DISPLAY_WELCOME_INVALID"],
  ["welcome_line_2", 60, "CUSTOMER_DISPLAY_WELCOME_INVALID"],
  ["thanks_message", 40, "CUSTOMER_DISPLAY_THANKS_INVALID"],
  ["review_caption", 60, "CUSTOMER_DISPLAY_REVIEW_CAPTION_INVALID"],
];
const FLAGS = ["offer_self_entry", "offer_language_menu", "offer_receipt_email", "offer_receipt_qr"];
export const CUSTOMER_DISPLAY_FIELDS = [...TEXTS.map(([k]) => k).slice(0, 3), "review_url", "review_caption", ...FLAGS];

const CONTROL = /[\u0000-\u001f\u007f]/;

export function isReviewAddress(text) {
  if (!/^https:\/\/[^\s/?#]/.test(text) || /\s/.test(text) || [...text].length > 500) return false;
  try {
    new URL(text);
    return true;
  } catch {
    return false;
  }
}

// → { ok: true, value } or { ok: false, code }
export function validateCustomerDisplay(body) {
  if (body === null || typeof body !== "object" || Array.isArray(body)) return { ok: false, code: "VALIDATION_ERROR: body" };
  for (const k of Object.keys(body)) {
    if (!CUSTOMER_DISPLAY_FIELDS.includes(k)) return { ok: false, code: `VALIDATION_ERROR: ${k}` };
  }
  for (const k of CUSTOMER_DISPLAY_FIELDS) {
    const v = body[k];
    const typed = FLAGS.includes(k) ? typeof v === "boolean" : v === null || typeof v === "string";
    if (!typed) return { ok: false, code: `VALIDATION_ERROR: ${k}` };
  }
  const value = {};
  for (const [k, max, code] of TEXTS) {
    const text = body[k] === null ? "" : body[k].trim();
    if (CONTROL.test(text) || [...text].length > max) return { ok: false, code };
    value[k] = text === "" ? null : text;
  }
  const url = body.review_url === null ? "" : body.review_url.trim();
  if (url !== "" && !isReviewAddress(url)) return { ok: false, code: "CUSTOMER_DISPLAY_REVIEW_URL_INVALID" };
  value.review_url = url === "" ? null : url;
  if ((value.review_url === null) !== (value.review_caption === null)) return { ok: false, code: "CUSTOMER_DISPLAY_REVIEW_INCOMPLETE" };
  for (const k of FLAGS) value[k] = body[k];
  return { ok: true, value: Object.fromEntries(CUSTOMER_DISPLAY_FIELDS.map((k) => [k, value[k]])) };
}
