import * as RadixSwitch from "@radix-ui/react-switch";
import { useId, type ReactNode, type MouseEvent } from "react";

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

// A label above its control, tied to it by a fresh id.
function LabelledField({ label, children }: { label: ReactNode; children: (id: string) => ReactNode }) {
  const id = useId();
  return (
    <div className="pz-field">
      <label htmlFor={id}>{label}</label>
      {children(id)}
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

// A whole-number field; its value reaches the caller as a number (null while empty).
export function NumberField(props: {
  label: ReactNode;
  value: number | null;
  onChange: (value: number | null) => void;
  min?: number;
  max?: number;
  "data-testid"?: string;
}) {
  return (
    <LabelledField label={props.label}>
      {(id) => (
        <input
          id={id}
          type="number"
          inputMode="numeric"
          step={1}
          min={props.min}
          max={props.max}
          value={props.value ?? ""}
          data-testid={props["data-testid"] ?? "number-field"}
          onChange={(e) => {
            const raw = e.target.value.trim();
            if (raw === "") return props.onChange(null);
            const n = Number(raw);
            if (Number.isInteger(n)) props.onChange(n);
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
  "data-testid"?: string;
}) {
  return (
    <LabelledField label={props.label}>
      {(id) => (
        <input
          id={id}
          type="text"
          value={props.value}
          placeholder={props.placeholder}
          inputMode={props.inputMode}
          data-testid={props["data-testid"] ?? "text-field"}
          onChange={(e) => props.onChange(e.target.value)}
        />
      )}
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
// stays focusable and still reports presses (the caller explains why).
export function Button(props: {
  children: ReactNode;
  onClick?: (e: MouseEvent<HTMLButtonElement>) => void;
  variant?: "primary" | "secondary";
  disabled?: boolean;
  softDisabled?: boolean;
  "data-testid": string;
}) {
  return (
    <button
      type="button"
      className={`pz-button${props.variant === "primary" ? " pz-button--primary" : ""}`}
      disabled={props.disabled}
      aria-disabled={props.softDisabled || props.disabled ? true : undefined}
      data-testid={props["data-testid"]}
      onClick={props.onClick}
    >
      {props.children}
    </button>
  );
}
