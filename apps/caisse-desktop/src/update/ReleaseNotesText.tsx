import { useState } from "react";
import { useTranslation } from "react-i18next";
import { classifyNoteLine, isBlank } from "./releaseNotes";
import "./update.css";

function NoteLines({ text }: { text: string }) {
  return (
    <>
      {text.split("\n").map((raw, i) => {
        const line = classifyNoteLine(raw);
        if (line.kind === "spacer") return <div key={i} className="pz-notes-spacer" />;
        if (line.kind === "heading") {
          return (
            <p key={i} className={`pz-notes-heading${i === 0 ? " pz-notes-heading--top" : ""}`}>
              <strong>{line.text}</strong>
            </p>
          );
        }
        const item = line.item;
        return (
          <p key={i} className="pz-notes-item">
            {item ? (
              <>
                {item.head}
                <strong>{item.title}</strong>
                {" : "}
                {item.rest}
              </>
            ) : (
              line.text
            )}
          </p>
        );
      })}
    </>
  );
}

// Notes line by line, with the optional details behind a toggle.
export function ReleaseNotesText({ notes, details }: { notes: string; details?: string | null }) {
  const { t } = useTranslation();
  const [shown, setShown] = useState(false);
  return (
    <div className="pz-notes" data-testid="release-notes-text">
      <NoteLines text={notes} />
      {!isBlank(details) && (
        <>
          <button
            type="button"
            className="pz-link-button"
            aria-expanded={shown}
            data-testid="release-notes-details-toggle"
            onClick={() => setShown((s) => !s)}
          >
            {shown ? t("update.details_hide") : t("update.details_show")}
          </button>
          {shown && (
            <div className="pz-notes-details" data-testid="release-notes-details">
              <NoteLines text={details as string} />
            </div>
          )}
        </>
      )}
    </div>
  );
}
