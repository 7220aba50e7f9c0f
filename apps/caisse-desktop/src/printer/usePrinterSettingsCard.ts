import { useCallback, useEffect, useRef, useState } from "react";
import {
  geometryForColumns,
  receiptContextFor,
  shopSampleReceiptRows,
  testPageRows,
  type CompanyIdentity,
  type DocumentSettings,
  type EstablishmentLegal,
  type ReceiptRow,
  type Translator,
} from "@pelzo/caisse-core";
import { documentTranslator } from "../i18n";
import { hasSystemPrinting } from "../platform/shell";
import { draftKey, useKeyedDraft } from "../settings/drafts";
import { useViewer } from "../team/viewer";
import { PrinterError, printerFailureKind, type PrinterFailureKind } from "./errors";
import { currentReceiptSession } from "./receiptSession";
import { isPrinterConfigured, listPrinterQueues, printCodeTableProbe, printRows } from "./service";
import { usePrinterSettings, type PrinterSettings } from "./settings";

export type PrintState =
  | { status: "idle" }
  | { status: "working" }
  | { status: "done" }
  | { status: "failed"; kind: PrinterFailureKind };

export interface PrinterSettingsCard {
  draft: PrinterSettings;
  setDraft: (draft: PrinterSettings) => void;
  dirty: boolean;
  save: () => void;
  discard: () => void;
  /** The system print queues; null while they are being listed. */
  queues: string[] | null;
  refreshQueues: () => void;
  canTest: boolean;
  test: PrintState;
  finder: PrintState;
  runTest: () => Promise<void>;
  runFinder: () => Promise<void>;
}

const DRAFT_KEY = draftKey("printer", "draft");
const IDLE: PrintState = { status: "idle" };

const sameSettings = (a: PrinterSettings, b: PrinterSettings): boolean => JSON.stringify(a) === JSON.stringify(b);

/**
 * What the test print sends: the shop's sample receipt at the draft's width
 * (never a logo: the printer has no image of it), a blank row after it when
 * there was one, then the test page.
 */
export function testPrintRows(
  company: CompanyIdentity | null,
  establishment: EstablishmentLegal | null,
  documentSettings: DocumentSettings | null,
  showOperator: boolean,
  operatorFirstName: string | null,
  columns: PrinterSettings["columns"],
  translate: Translator,
): ReceiptRow[] {
  const sample = shopSampleReceiptRows(
    company,
    establishment,
    documentSettings,
    establishment?.receipt_footer ?? "",
    showOperator,
    operatorFirstName,
    false,
    geometryForColumns(columns),
    translate,
    currentReceiptSession(),
  );
  const head: ReceiptRow[] = sample && sample.length > 0 ? [...sample, { kind: "blank" }] : [];
  return [...head, ...testPageRows(columns)];
}

function failureOf(error: unknown): PrintState {
  return { status: "failed", kind: error instanceof PrinterError ? printerFailureKind(error.code) : "interrupted" };
}

/**
 * The printer card: a draft of the device's printer settings, the system
 * queues, and the test and finder prints, both made from the unsaved draft.
 */
export function usePrinterSettingsCard(
  company: CompanyIdentity | null,
  establishment: EstablishmentLegal | null,
  documentSettings: DocumentSettings | null,
  showOperator: boolean,
): PrinterSettingsCard {
  const [stored, saveSettings] = usePrinterSettings();
  const [kept, keep] = useKeyedDraft<PrinterSettings>(DRAFT_KEY);
  const draft = kept ?? stored;
  const dirty = !sameSettings(draft, stored);
  const viewer = useViewer();

  // The latest values, for prints started from a callback of an older render.
  const latest = useRef({ draft, company, establishment, documentSettings, showOperator, firstName: viewer?.firstName ?? null });
  latest.current = { draft, company, establishment, documentSettings, showOperator, firstName: viewer?.firstName ?? null };

  const setDraft = useCallback(
    (next: PrinterSettings) => keep(sameSettings(next, stored) ? undefined : next),
    [keep, stored],
  );
  const save = useCallback(() => {
    saveSettings(latest.current.draft);
    keep(undefined);
  }, [saveSettings, keep]);
  const discard = useCallback(() => keep(undefined), [keep]);

  const systemPrinting = hasSystemPrinting();
  const [queues, setQueues] = useState<string[] | null>(systemPrinting ? null : []);
  const listing = useRef(0);
  const refreshQueues = useCallback(() => {
    if (!systemPrinting) return;
    // Only the latest listing may answer; an older one that ends later is dropped.
    const turn = ++listing.current;
    setQueues(null);
    void listPrinterQueues().then((names) => {
      if (turn === listing.current) setQueues(names);
    });
  }, [systemPrinting]);
  const isSystem = draft.link === "system";
  useEffect(() => {
    if (isSystem) refreshQueues();
  }, [isSystem, refreshQueues]);
  useEffect(
    () => () => {
      listing.current += 1;
    },
    [],
  );

  const canTest = isPrinterConfigured(draft);
  const [test, setTest] = useState<PrintState>(IDLE);
  const [finder, setFinder] = useState<PrintState>(IDLE);
  // One print at a time, shared by the test and the finder.
  const running = useRef(false);

  const run = useCallback(async (setState: (state: PrintState) => void, print: (draft: PrinterSettings) => Promise<void>) => {
    const settings = latest.current.draft;
    if (running.current || !isPrinterConfigured(settings)) return;
    running.current = true;
    setState({ status: "working" });
    try {
      await print(settings);
      setState({ status: "done" });
    } catch (error) {
      setState(failureOf(error));
    } finally {
      running.current = false;
    }
  }, []);

  const runTest = useCallback(
    () =>
      run(setTest, async (settings) => {
        const { company, establishment, documentSettings, showOperator, firstName } = latest.current;
        const locale = receiptContextFor(establishment, documentSettings, currentReceiptSession()).locale;
        const translate = await documentTranslator(locale);
        const rows = testPrintRows(company, establishment, documentSettings, showOperator, firstName, settings.columns, translate);
        await printRows(rows, settings);
      }),
    [run],
  );
  const runFinder = useCallback(() => run(setFinder, printCodeTableProbe), [run]);

  return { draft, setDraft, dirty, save, discard, queues, refreshQueues, canTest, test, finder, runTest, runFinder };
}
