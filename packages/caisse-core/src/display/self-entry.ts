import { capitalizeName } from "./contact";
import type { SelfEntryDraft } from "./snapshot";

// The customer's details as they are handed over: names trimmed and
// capitalised, address and number trimmed, the rest as typed. The display
// applies it before sending and the till again before use.
export function normaliseSelfEntryDraft(draft: SelfEntryDraft, locale?: string): SelfEntryDraft {
  return {
    ...draft,
    firstName: capitalizeName(draft.firstName.trim(), locale),
    lastName: capitalizeName(draft.lastName.trim(), locale),
    email: draft.email.trim(),
    phoneNational: draft.phoneNational.trim(),
  };
}
