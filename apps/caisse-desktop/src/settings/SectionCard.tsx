import type { ReactNode } from "react";
import { saveSectionMarker } from "./saveScope";

// A titled card of a settings page; `saveSection` ties it to its save-scope entry.
export function SectionCard(props: {
  title: ReactNode;
  description?: ReactNode;
  saveSection?: string;
  maxWidth?: number;
  anchor?: Record<string, string>;
  children?: ReactNode;
  "data-testid": string;
}) {
  return (
    <section
      className="pz-section-card"
      style={props.maxWidth ? { maxWidth: props.maxWidth } : undefined}
      data-testid={props["data-testid"]}
      {...(props.saveSection ? saveSectionMarker(props.saveSection) : {})}
      {...props.anchor}
    >
      <h2 className="pz-section-card-title">{props.title}</h2>
      {props.description && <p className="pz-hint pz-section-card-description">{props.description}</p>}
      {props.children}
    </section>
  );
}
