import type { MouseEvent, ReactNode } from "react";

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
