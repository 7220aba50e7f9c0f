import { useId, type ReactNode } from "react";

// A label above its control, tied to it by a fresh id; an optional hint under it.
export function LabelledField({ label, hint, children }: { label: ReactNode; hint?: ReactNode; children: (id: string) => ReactNode }) {
  const id = useId();
  return (
    <div className="pz-field">
      <label htmlFor={id}>{label}</label>
      {children(id)}
      {hint && <div className="pz-hint">{hint}</div>}
    </div>
  );
}
