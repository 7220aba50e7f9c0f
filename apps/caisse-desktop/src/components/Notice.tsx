import type { ReactNode } from "react";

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
