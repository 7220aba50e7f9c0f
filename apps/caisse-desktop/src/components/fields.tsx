import * as RadixSwitch from "@radix-ui/react-switch";
import { useId, useState, type ReactNode, type MouseEvent } from "react";

export interface Option<T extends string> {
  value: T;
  label: ReactNode;
}

export function SegmentedChoice<T extends string>(props: {
  options: readonly Option<T>[];
  value: T;
  onChange: (value: T) => void;
  "aria-label"?: string;
  "data-testid"?: string;
}) {
  const testId = props["data-testid"] ?? "segmented";
  return (
    <div className="pz-segmented" role="radiogroup" aria-label={props["aria-label"]} data-testid={testId}>
      {props.options.map((o) => (
        <button
          key={o.value}
          type="button"
          role="radio"
          aria-checked={o.value === props.value}
          data-testid={`${testId}-${o.value}`}
          onClick={() => props.onChange(o.value)}
        >
          {o.label}
        </button>
      ))}
    </div>
  );
}

// A label above its control, tied to it by a fresh id; an optional hint under it.
function LabelledField({ label, hint, children }: { label: ReactNode; hint?: ReactNode; children: (id: string) => ReactNode }) {
  const id = useId();
  return (
    <div className="pz-field">
      <label htmlFor={id}>{label}</label>
      {children(id)}
      {hint && <div className="pz-hint">{hint}</div>}
    </div>
  );
}

export function Picker(props: {
  label: ReactNode;
  options: readonly Option<string>[];
  value: string | null;
  onChange: (value: string) => void;
  placeholder?: string;
  emptyText?: ReactNode;
  "data-testid"?: string;
}) {
  const testId = props["data-testid"] ?? "picker";
  return (
    <LabelledField label={props.label}>
      {(id) =>
        props.options.length === 0 && props.emptyText ? (
          <span className="pz-hint" data-testid={`${testId}-empty`}>
            {props.emptyText}
          </span>
        ) : (
          <select id={id} data-testid={testId} value={props.value ?? ""} onChange={(e) => props.onChange(e.target.value)}>
            <option value="" disabled>
              {props.placeholder ?? ""}
            </option>
            {props.options.map((o) => (
              <option key={o.value} value={o.value}>
                {typeof o.label === "string" ? o.label : o.value}
              </option>
            ))}
          </select>
        )
      }
    </LabelledField>
  );
}

export function Switch(props: {
  label: ReactNode;
  hint?: ReactNode;
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
  "data-testid"?: string;
}) {
  const id = useId();
  return (
    <div className="pz-field" style={{ flexDirection: "row", alignItems: "center", gap: 12 }}>
      <RadixSwitch.Root
        id={id}
        className="pz-switch"
        checked={props.checked}
        disabled={props.disabled}
        onCheckedChange={props.onChange}
        data-testid={props["data-testid"] ?? "switch"}
      >
        <RadixSwitch.Thumb className="pz-switch-thumb" />
      </RadixSwitch.Root>
      <label htmlFor={id}>
        {props.label}
        {props.hint && <div className="pz-hint">{props.hint}</div>}
      </label>
    </div>
  );
}

/** The whole number a field's text stands for, when it is one within the bounds. */
export function wholeNumberIn(raw: string, min?: number, max?: number): number | null {
  const text = raw.trim();
  if (!/^-?\d+$/.test(text)) return null;
  const n = Number(text);
  if (!Number.isSafeInteger(n)) return null;
  if (min !== undefined && n < min) return null;
  if (max !== undefined && n > max) return null;
  return n;
}

// A whole-number field. Only a whole number within `min`..`max` reaches the
// caller (as a number; null once emptied, unless `required`); anything else
// stays in the field, marked invalid, and is put back to the last good value
// when the field is left.
export function NumberField(props: {
  label: ReactNode;
  value: number | null;
  onChange: (value: number | null) => void;
  min?: number;
  max?: number;
  /** An empty field is refused like an out-of-range one. */
  required?: boolean;
  hint?: ReactNode;
  "data-testid"?: string;
}) {
  const shown = props.value === null ? "" : String(props.value);
  const [text, setText] = useState(shown);
  const [lastShown, setLastShown] = useState(shown);
  if (shown !== lastShown) {
    // The caller changed the value: show it.
    setLastShown(shown);
    setText(shown);
  }
  const empty = text.trim() === "";
  const invalid = empty ? props.required === true : wholeNumberIn(text, props.min, props.max) === null;
  return (
    <LabelledField label={props.label} hint={props.hint}>
      {(id) => (
        <input
          id={id}
          type="text"
          inputMode="numeric"
          value={text}
          aria-invalid={invalid || undefined}
          aria-valuemin={props.min}
          aria-valuemax={props.max}
          data-testid={props["data-testid"] ?? "number-field"}
          onChange={(e) => {
            const raw = e.target.value;
            setText(raw);
            if (raw.trim() === "") return props.required ? undefined : props.onChange(null);
            const n = wholeNumberIn(raw, props.min, props.max);
            if (n !== null) props.onChange(n);
          }}
          onBlur={() => {
            if (invalid) setText(shown);
          }}
        />
      )}
    </LabelledField>
  );
}

export function TextField(props: {
  label: ReactNode;
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  inputMode?: "text" | "numeric" | "decimal" | "url" | "email" | "tel";
  type?: "text" | "password";
  autoComplete?: string;
  multiline?: boolean;
  maxLength?: number;
  hint?: ReactNode;
  onBlur?: () => void;
  "data-testid"?: string;
}) {
  const common = {
    value: props.value,
    placeholder: props.placeholder,
    inputMode: props.inputMode,
    autoComplete: props.autoComplete,
    maxLength: props.maxLength,
    onBlur: props.onBlur,
    "data-testid": props["data-testid"] ?? "text-field",
  };
  return (
    <LabelledField label={props.label} hint={props.hint}>
      {(id) =>
        props.multiline ? (
          <textarea id={id} rows={3} {...common} onChange={(e) => props.onChange(e.target.value)} />
        ) : (
          <input id={id} type={props.type ?? "text"} {...common} onChange={(e) => props.onChange(e.target.value)} />
        )
      }
    </LabelledField>
  );
}

export function Notice(props: { tone: "information" | "error"; children: ReactNode; "data-testid"?: string }) {
  return (
    <div
      className={`pz-notice pz-notice--${props.tone}`}
      role={props.tone === "error" ? "alert" : "status"}
      data-testid={props["data-testid"] ?? "notice"}
    >
      {props.children}
    </div>
  );
}

// `softDisabled` marks the button disabled for assistive technology while it
// stays focusable and still reports presses: the caller ignores them and
// shows why nothing happens.
export function Button(props: {
  children: ReactNode;
  onClick?: (e: MouseEvent<HTMLButtonElement>) => void;
  variant?: "primary" | "secondary" | "danger";
  type?: "button" | "submit";
  disabled?: boolean;
  softDisabled?: boolean;
  "data-testid": string;
}) {
  const variant = props.variant && props.variant !== "secondary" ? ` pz-button--${props.variant}` : "";
  return (
    <button
      type={props.type ?? "button"}
      className={`pz-button${variant}`}
      disabled={props.disabled}
      aria-disabled={props.softDisabled || props.disabled ? true : undefined}
      data-testid={props["data-testid"]}
      onClick={props.onClick}
    >
      {props.children}
    </button>
  );
}
