import { useTranslation } from "react-i18next";
import { RECEIPT_COLUMNS, type ReceiptColumns } from "@pelzo/caisse-core";
import { Button, Notice, NumberField, Picker, SegmentedChoice, Switch, type Option } from "../components/fields";
import { tourAnchor } from "../onboarding/tourAnchor";
import { hasSystemPrinting, isInsideShell } from "../platform/shell";
import { useSaveSection } from "../settings/SaveScopeContext";
import { SectionCard } from "../settings/SectionCard";
import { NetworkPrinterFields } from "./NetworkPrinterFields";
import { PrinterTestStatus } from "./PrinterTestStatus";
import type { PrinterLink } from "./settings";
import type { PrinterSettingsCard } from "./usePrinterSettingsCard";

export const PRINTER_SECTION_ID = "printer";

/** The queues to offer: those listed, and the draft's own even when it is not listed (a printer switched off). */
export function queueOptions(listed: readonly string[] | null, draftQueue: string): string[] {
  if (listed === null) return [];
  return draftQueue !== "" && !listed.includes(draftQueue) ? [...listed, draftQueue] : [...listed];
}

export function PrinterSettingsSection({ card, order = 1 }: { card: PrinterSettingsCard; order?: number }) {
  const { t } = useTranslation();
  const { draft, setDraft } = card;
  const insideShell = isInsideShell();

  useSaveSection({
    id: PRINTER_SECTION_ID,
    order,
    dirty: card.dirty,
    save: async () => {
      card.save();
      return true;
    },
    discard: card.discard,
  });

  const links: Option<PrinterLink>[] = [
    { value: "none", label: t("printer.link_none") },
    { value: "network", label: t("printer.link_network") },
    ...(hasSystemPrinting() ? [{ value: "system" as const, label: t("printer.link_system") }] : []),
  ];
  const queues = queueOptions(card.queues, draft.queue);
  const testBusy = card.test.status === "working";
  const finderBusy = card.finder.status === "working";

  return (
    <SectionCard
      title={t("printer.title")}
      saveSection={PRINTER_SECTION_ID}
      maxWidth={520}
      anchor={tourAnchor("settings.printer")}
      data-testid="printer-section"
    >
      <div className="pz-stack">
        {!insideShell && (
          <Notice tone="information" data-testid="printer-browser-note">
            {t("printer.browser_note")}
          </Notice>
        )}
        <div className="pz-field">
          <span>{t("printer.link_label")}</span>
          <SegmentedChoice
            options={links}
            value={draft.link}
            onChange={(link) => setDraft({ ...draft, link })}
            aria-label={t("printer.link_label")}
            data-testid="printer-link"
          />
          <div className="pz-hint" data-testid="printer-link-hint">
            {t(`printer.hint_${draft.link}`)}
          </div>
        </div>

        {draft.link === "network" && <NetworkPrinterFields draft={draft} onChange={setDraft} />}

        {draft.link === "system" && (
          <div className="pz-row pz-printer-queue">
            <div className="pz-printer-host">
              <Picker
                label={t("printer.queue_label")}
                options={queues.map((q) => ({ value: q, label: q }))}
                value={draft.queue === "" ? null : draft.queue}
                placeholder={t("printer.queue_placeholder")}
                emptyText={card.queues === null ? t("printer.queue_loading") : t("printer.queue_empty")}
                onChange={(queue) => setDraft({ ...draft, queue })}
                data-testid="printer-queue"
              />
            </div>
            <button
              type="button"
              className="pz-icon-button"
              aria-label={t("printer.queue_refresh")}
              title={t("printer.queue_refresh")}
              onClick={card.refreshQueues}
              data-testid="printer-queue-refresh"
            >
              ↻
            </button>
          </div>
        )}

        {draft.link !== "none" && (
          <>
            <Picker
              label={t("printer.columns_label")}
              options={RECEIPT_COLUMNS.map((c) => ({ value: String(c), label: t(`printer.columns_${c}`) }))}
              value={String(draft.columns)}
              onChange={(value) => setDraft({ ...draft, columns: Number(value) as ReceiptColumns })}
              data-testid="printer-columns"
            />
            <div className="pz-hint">{t("printer.columns_hint")}</div>
            <Switch
              label={t("printer.cut_label")}
              hint={t("printer.cut_description")}
              checked={draft.cut}
              onChange={(cut) => setDraft({ ...draft, cut })}
              data-testid="printer-cut"
            />
            <NumberField
              label={t("printer.code_table_label")}
              hint={t("printer.code_table_hint")}
              value={draft.codeTable}
              min={0}
              max={255}
              required
              onChange={(codeTable) => {
                if (codeTable !== null) setDraft({ ...draft, codeTable });
              }}
              data-testid="printer-code-table"
            />
            <Notice tone="information" data-testid="printer-finder">
              <div className="pz-stack">
                <span>{t("printer.table_finder_hint")}</span>
                <div className="pz-row">
                  <Button
                    softDisabled={!card.canTest || finderBusy}
                    onClick={() => void card.runFinder()}
                    data-testid="printer-finder-button"
                  >
                    {t("printer.table_finder_button")}
                  </Button>
                </div>
                <PrinterTestStatus
                  state={card.finder}
                  insideShell={insideShell}
                  doneText={t("printer.table_finder_done")}
                  plain
                  data-testid="printer-finder-status"
                />
              </div>
            </Notice>
            <div className="pz-row">
              <Button
                variant="primary"
                softDisabled={!card.canTest || testBusy}
                onClick={() => void card.runTest()}
                data-testid="printer-test-button"
              >
                {t("printer.test_button")}
              </Button>
            </div>
            {insideShell && !card.canTest && (
              <p className="pz-hint" data-testid="printer-test-incomplete">
                {t("printer.test_incomplete")}
              </p>
            )}
          </>
        )}
        <PrinterTestStatus state={card.test} insideShell={insideShell} doneText={t("printer.test_done")} data-testid="printer-test-status" />
      </div>
    </SectionCard>
  );
}
