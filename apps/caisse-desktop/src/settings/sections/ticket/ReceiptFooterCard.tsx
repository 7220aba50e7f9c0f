import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useAuthToken } from "../../../api/session";
import { Button, Notice, TextField } from "../../../components/fields";
import { establishmentLegalQuery } from "../../queries";
import { normalizeFooter, saveReceiptFooter } from "../../shopWrites";
import { SectionCard } from "../../SectionCard";
import { changedDraft, draftKey, settleDraft, useKeyedDraft, useUnchangedDraftDropped } from "../../drafts";
import { useSaveSection } from "../../SaveScopeContext";

export const FOOTER_SECTION_ID = "ticket-footer";
const DRAFT_KEY = draftKey("ticket", "receiptFooter");

const sameFooter = (a: string | null, b: string | null) => normalizeFooter(a) === normalizeFooter(b);

// The receipt footer: a draft kept by the settings screen, saved with its own
// button or with "save all".
export function ReceiptFooterCard() {
  const { t } = useTranslation();
  const token = useAuthToken();
  const client = useQueryClient();
  const legal = useQuery({ ...establishmentLegalQuery(token), enabled: token !== null });
  const [draft, setDraft, draftNow] = useKeyedDraft<string>(DRAFT_KEY);
  // The text as typed, while it only respells the saved footer (spaces around
  // it): shown, but no draft, so nothing is left for the leave guard to ask about.
  const [typed, setTyped] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [failed, setFailed] = useState(false);

  const saved = legal.data?.receipt_footer ?? null;
  const value = draft ?? (typed !== null && sameFooter(typed, saved) ? typed : (saved ?? ""));
  const dirty = draft !== undefined && !sameFooter(draft, saved);
  const loaded = legal.isSuccess;
  // Only against a record read: a failed read is no saved footer to compare with.
  useUnchangedDraftDropped(draft !== undefined && loaded, dirty, () => setDraft(undefined));

  const save = async (): Promise<boolean> => {
    if (!dirty || draft === undefined) return true;
    const sent = draft;
    setSaving(true);
    setFailed(false);
    try {
      const record = await saveReceiptFooter(token, sent);
      if (record) client.setQueryData(establishmentLegalQuery(token).queryKey, record);
      else await client.invalidateQueries({ queryKey: establishmentLegalQuery(token).queryKey });
      const stored = client.getQueryData<typeof legal.data>(establishmentLegalQuery(token).queryKey)?.receipt_footer ?? null;
      // Only what was sent is saved; what was typed meanwhile stays a draft.
      const now = draftNow();
      setDraft(settleDraft<string | null>(now, sent, stored, sameFooter) ?? undefined);
      if (now === sent) setTyped(null);
      return true;
    } catch {
      setFailed(true);
      return false;
    } finally {
      setSaving(false);
    }
  };
  const discard = () => {
    setDraft(undefined);
    setTyped(null);
    setFailed(false);
  };
  useSaveSection({ id: FOOTER_SECTION_ID, order: 1, dirty, blocked: saving, save, discard });

  return (
    <SectionCard title={t("legal.receipt_footer_title")} saveSection={FOOTER_SECTION_ID} maxWidth={520} data-testid="ticket-footer-card">
      {legal.isError ? (
        <div className="pz-stack">
          <Notice tone="error" data-testid="ticket-footer-load-failed">
            {t("settingsFrame.load_failed")}
          </Notice>
          <Button onClick={() => void legal.refetch()} data-testid="ticket-footer-reload">
            {t("settingsFrame.retry")}
          </Button>
        </div>
      ) : !loaded ? (
        <p className="pz-hint" data-testid="ticket-footer-loading">
          {t("common.loading")}
        </p>
      ) : (
        <div className="pz-stack">
          <TextField
            label={t("legal.receipt_footer_label")}
            hint={t("legal.receipt_footer_hint")}
            value={value}
            multiline
            onChange={(text) => {
              setTyped(text);
              setDraft(changedDraft<string | null>(text, saved, sameFooter) ?? undefined);
            }}
            data-testid="ticket-footer-input"
          />
          {failed && (
            <Notice tone="error" data-testid="ticket-footer-save-failed">
              {t("legal.receipt_footer_save_failed")}
            </Notice>
          )}
          <div className="pz-row">
            <Button variant="primary" disabled={!dirty || saving} onClick={() => void save()} data-testid="ticket-footer-save">
              {saving ? t("settingsFrame.saving") : t("settingsFrame.save")}
            </Button>
          </div>
        </div>
      )}
    </SectionCard>
  );
}
