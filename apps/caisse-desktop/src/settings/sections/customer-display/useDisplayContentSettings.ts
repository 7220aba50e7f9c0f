import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { apiJson } from "../../../api/client";
import { useAuthToken } from "../../../api/session";
import { customerDisplaySettingsQuery, useCustomerDisplaySettings } from "../../../customer-display/access";
import type { CustomerDisplayRecordInput } from "../../../customer-display/screenBuilder";
import { establishmentQuery } from "../../queries";
import { changedDraft, draftKey, settleDraft, useKeyedDraft, useUnchangedDraftDropped } from "../../drafts";
import {
  contentFlags,
  errorFieldOf,
  formOf,
  normaliseReviewUrl,
  requestBody,
  type ContentErrorField,
  type DisplayContentForm,
} from "./contentForm";

export const CONTENT_DRAFT_KEY = draftKey("customerDisplay", "edits");

const sameForm = (a: DisplayContentForm, b: DisplayContentForm) => JSON.stringify(a) === JSON.stringify(b);

export interface DisplayContentSettings {
  canEdit: boolean;
  shop: { name: string; logoUrl: string | null };
  locale: string | null;
  loaded: boolean;
  loadFailed: boolean;
  /** The draft, or the record's form while nothing is changed. */
  form: DisplayContentForm;
  draft: DisplayContentForm | null;
  change(patch: Partial<DisplayContentForm>): void;
  dirty: boolean;
  busy: boolean;
  error: { field: ContentErrorField; message: string } | null;
  urlValid: boolean;
  urlRefused: boolean;
  reviewChecked: boolean;
  checkReview(): void;
  hasLink: boolean;
  missing: "link" | "caption" | null;
  hasCustomText: boolean;
  save(): Promise<boolean>;
  discard(): void;
  resetTexts(): void;
  canSave: boolean;
}

export function useDisplayContentSettings(canEdit: boolean): DisplayContentSettings {
  const token = useAuthToken();
  const client = useQueryClient();
  const record = useCustomerDisplaySettings();
  const establishment = useQuery({ ...establishmentQuery(token), enabled: token !== null });
  const [draft, setDraft, draftNow] = useKeyedDraft<DisplayContentForm>(CONTENT_DRAFT_KEY);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<DisplayContentSettings["error"]>(null);
  const [reviewChecked, setReviewChecked] = useState(false);

  const saved = formOf(record);
  const current = draft ?? saved;
  const flags = contentFlags(current);
  const dirty = draft !== undefined && !sameForm(draft, saved);
  const urlRefused = reviewChecked && !flags.urlValid;
  // Only once the record has arrived: until then the form is the empty one.
  useUnchangedDraftDropped(draft !== undefined && record != null, dirty, () => setDraft(undefined));

  const change = (patch: Partial<DisplayContentForm>) => {
    if (!canEdit) return;
    // Changed back to the record: no change left to guard.
    setDraft(changedDraft({ ...current, ...patch }, saved, sameForm));
    setError(null);
  };
  const checkReview = () => {
    setReviewChecked(true);
    const normal = normaliseReviewUrl(current.review_url);
    if (canEdit && normal !== current.review_url) setDraft(changedDraft({ ...current, review_url: normal }, saved, sameForm));
  };
  const discard = () => {
    setDraft(undefined);
    setError(null);
    setReviewChecked(false);
  };
  const save = async (): Promise<boolean> => {
    if (canEdit && !busy && !dirty) return true;
    if (!canEdit || busy || !dirty || !flags.urlValid || flags.missing !== null) {
      if (canEdit) setReviewChecked(true);
      return false;
    }
    const sent = current;
    setBusy(true);
    setError(null);
    try {
      const answer = await apiJson<CustomerDisplayRecordInput>("/establishments/me/customer-display", {
        method: "PUT",
        token,
        json: requestBody(sent),
      });
      // Every reader of this cache entry, the display feed among them, updates now.
      client.setQueryData(customerDisplaySettingsQuery(token).queryKey, answer);
      // Only what was sent is saved; fields changed during the save stay a draft.
      setDraft(settleDraft(draftNow(), sent, formOf(answer), sameForm));
      return true;
    } catch (e) {
      const message = e instanceof Error ? e.message : String(e);
      setError({ field: errorFieldOf(message), message });
      return false;
    } finally {
      setBusy(false);
    }
  };

  const est = establishment.data;
  return {
    canEdit,
    shop: { name: est?.commercial_name?.trim() || est?.name || "", logoUrl: est?.logo_url ?? null },
    locale: est?.locale ?? null,
    loaded: record !== undefined && record !== null,
    loadFailed: record === null,
    form: current,
    draft: draft ?? null,
    change,
    dirty,
    busy,
    error,
    urlValid: flags.urlValid,
    urlRefused,
    reviewChecked,
    checkReview,
    hasLink: flags.hasLink,
    missing: flags.missing,
    hasCustomText: flags.hasCustomText,
    save,
    discard,
    resetTexts: () =>
      change({ welcome_line_1: "", welcome_line_2: "", thanks_message: "", review_caption: "", review_url: "" }),
    canSave: canEdit && dirty && flags.urlValid && flags.missing === null && !busy,
  };
}
