import type { ReactNode } from "react";
import { useDisplay } from "../context";
import { u } from "../screens/common";
import { emailKeyRows, emailProviders, eraseLast, typeEmailKey, typeEmailProvider } from "./rules";

// A key acts on the tap and never takes the focus, so no system keyboard
// opens and a physical keyboard keeps typing into the same field.
export function Key({
  label,
  onPress,
  width = 1,
  testId,
  disabled,
  variant,
  ariaLabel,
}: {
  label: ReactNode;
  onPress: () => void;
  width?: number;
  testId: string;
  disabled?: boolean;
  variant?: "primary" | "muted";
  ariaLabel?: string;
}) {
  return (
    <button
      type="button"
      tabIndex={-1}
      className={"pz-cd-key" + (variant ? ` pz-cd-key--${variant}` : "")}
      data-testid={testId}
      aria-label={ariaLabel}
      disabled={disabled}
      style={{ flexGrow: width, flexBasis: 0 }}
      onPointerDown={(e) => e.preventDefault()}
      onMouseDown={(e) => e.preventDefault()}
      onClick={onPress}
    >
      {label}
    </button>
  );
}

export function KeyRow({ children }: { children: ReactNode }) {
  return (
    <div className="pz-cd-key-row" style={{ gap: u(10) }}>
      {children}
    </div>
  );
}

export function keyTestId(ch: string): string {
  const names: Record<string, string> = { "@": "at", ".": "dot", "-": "hyphen", _: "underscore", "'": "apostrophe", " ": "space" };
  return `key-${names[ch] ?? ch}`;
}

export interface EmailKeyboardProps {
  edit(change: (text: string) => string): void;
  eraseTestId: string;
  children?: ReactNode;
}

export function EmailKeyboard({ edit, eraseTestId, children }: EmailKeyboardProps) {
  const { language, t } = useDisplay();
  const rows = emailKeyRows(language);
  return (
    <div className="pz-cd-keyboard" data-testid="email-keyboard" aria-label={t("keyboard_label")}>
      <KeyRow>
        {emailProviders(language).map((p) => (
          <Key key={p} label={p} testId={`provider-${p.slice(1)}`} onPress={() => edit((text) => typeEmailProvider(text, p))} />
        ))}
      </KeyRow>
      <KeyRow>
        {[..."1234567890"].map((d) => (
          <Key key={d} label={d} testId={keyTestId(d)} onPress={() => edit((text) => typeEmailKey(text, d))} />
        ))}
      </KeyRow>
      {rows.map((row, i) => (
        <KeyRow key={i}>
          {row.map((ch) => (
            <Key key={ch} label={ch} testId={keyTestId(ch)} onPress={() => edit((text) => typeEmailKey(text, ch))} />
          ))}
          {i === rows.length - 1 && <Key label={`⌫ ${t("key_erase")}`} width={1.5} testId={eraseTestId} onPress={() => edit(eraseLast)} />}
        </KeyRow>
      ))}
      {children && <KeyRow>{children}</KeyRow>}
    </div>
  );
}
