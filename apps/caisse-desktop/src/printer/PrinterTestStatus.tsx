import { useTranslation } from "react-i18next";
import { Notice } from "../components/fields";
import type { PrintState } from "./usePrinterSettingsCard";

// The status line of a print. Plain: body text, bold when failed; otherwise a
// notice. Outside the desktop shell nothing can have printed, so "done" says why.
export function PrinterTestStatus(props: {
  state: PrintState;
  insideShell: boolean;
  doneText: string;
  plain?: boolean;
  "data-testid": string;
}) {
  const { t } = useTranslation();
  const { state, plain } = props;
  const testId = props["data-testid"];
  if (state.status === "idle") return null;
  if (state.status === "working") {
    return (
      <p className="pz-hint" role="status" data-testid={testId} data-state="working">
        {t("printer.test_working")}
      </p>
    );
  }
  const failed = state.status === "failed";
  const text = failed ? t(`printer.test_${state.kind}`) : props.insideShell ? props.doneText : t("printer.browser_note");
  const dataState = failed ? `failed-${state.kind}` : "done";
  if (plain) {
    return (
      <p className="pz-printer-status" role={failed ? "alert" : "status"} style={failed ? { fontWeight: 700 } : undefined} data-testid={testId} data-state={dataState}>
        {text}
      </p>
    );
  }
  return (
    <div data-state={dataState} data-testid={testId}>
      <Notice tone={failed ? "error" : "information"} data-testid={`${testId}-notice`}>
        {text}
      </Notice>
    </div>
  );
}
