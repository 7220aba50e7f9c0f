import {
  formatPhoneAsYouType,
  fullName,
  internationalPhone,
  isValidEmail,
  normaliseSelfEntryDraft,
  phoneCountryOr,
  SELF_ENTRY_FIELDS,
  type SelfEntryDraft,
  type SelfEntryField,
  type SelfEntryScreen,
} from "@pelzo/caisse-core";

export type SelfEntryError = "empty" | "email_invalid" | null;

export function startingDraft(screen: SelfEntryScreen): SelfEntryDraft {
  return (
    screen.draft ?? {
      firstName: "",
      lastName: "",
      email: "",
      phoneCountry: screen.phoneCountry,
      phoneNational: "",
      marketingOptIn: false,
      field: "firstName",
    }
  );
}

export function nextField(field: SelfEntryField): SelfEntryField | null {
  const i = SELF_ENTRY_FIELDS.indexOf(field);
  return SELF_ENTRY_FIELDS[i + 1] ?? null;
}

export type SubmitCheck = { ok: true; draft: SelfEntryDraft } | { ok: false; error: Exclude<SelfEntryError, null> };

// The draft as the display hands it over: names trimmed and capitalised,
// address and number trimmed, the rest as typed.
export function checkSubmit(draft: SelfEntryDraft, language: string): SubmitCheck {
  const out = normaliseSelfEntryDraft(draft, language);
  if (out.email !== "" && !isValidEmail(out.email)) return { ok: false, error: "email_invalid" };
  if (out.firstName === "" && out.lastName === "" && out.email === "" && out.phoneNational === "") return { ok: false, error: "empty" };
  return { ok: true, draft: out };
}

export function recapLines(draft: SelfEntryDraft, defaultCountry: string): string[] {
  const name = fullName(draft.firstName, draft.lastName);
  const phone = draft.phoneNational.trim();
  const shownPhone =
    phone === "" ? "" : draft.phoneCountry === defaultCountry && !phone.startsWith("+") ? phone : internationalPhone(phone, phoneCountryOr(draft.phoneCountry));
  return [name, draft.email.trim(), shownPhone].filter((l) => l !== "");
}

export function reformatPhone(text: string, country: string): { text: string; country: string } {
  return formatPhoneAsYouType(text, phoneCountryOr(country));
}
