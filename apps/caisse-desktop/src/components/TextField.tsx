import type { ReactNode } from "react";
import { LabelledField } from "./LabelledField";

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
  onFocus?: () => void;
  "data-testid"?: string;
}) {
  const common = {
    value: props.value,
    placeholder: props.placeholder,
    inputMode: props.inputMode,
    autoComplete: props.autoComplete,
    maxLength: props.maxLength,
    onBlur: props.onBlur,
    onFocus: props.onFocus,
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
