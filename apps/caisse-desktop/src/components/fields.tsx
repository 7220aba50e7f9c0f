import * as RadixSwitch from "@radix-ui/react-switch";
import { useId, useState, type ReactNode } from "react";
import { LabelledField } from "./LabelledField";

// The UI kit's fields. The pieces the sign-in screen needs live in files of
// their own, so the start-up bundle does not carry the rest of the kit.
export { Button } from "./Button";
export { Notice } from "./Notice";
export { TextField } from "./TextField";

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
