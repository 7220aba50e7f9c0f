import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { Notice } from "../components/Notice";
import { buildReleaseDigest, countNoteItems, type ReleaseHistoryEntry } from "./releaseNotes";
import { ReleaseDigestView } from "./ReleaseDigestView";
import { ReleaseNotesText } from "./ReleaseNotesText";
import type { PendingUpdate } from "./service";
import "./update.css";

// Every entry starts open while the whole history stays this short.
const ALL_OPEN_MAX_ITEMS = 10;

function NotesByVersion({ entries }: { entries: readonly ReleaseHistoryEntry[] }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState<ReadonlySet<string>>(() => {
    const total = entries.reduce((n, e) => n + countNoteItems(e.notes), 0);
    const first = entries.slice(0, total <= ALL_OPEN_MAX_ITEMS ? entries.length : 1);
    return new Set(first.map((e) => e.version));
  });
  const toggle = (version: string) =>
    setOpen((s) => {
      const next = new Set(s);
      if (!next.delete(version)) next.add(version);
      return next;
    });
  return (
    <>
      {entries.map((e, i) => {
        const newest = i === 0;
        const shown = newest || open.has(e.version);
        return (
          <div key={e.version} className="pz-notes-entry" data-testid="update-notes-entry">
            <button
              type="button"
              className="pz-notes-entry-header"
              aria-expanded={shown}
              disabled={newest}
              data-testid="update-notes-entry-toggle"
              onClick={() => toggle(e.version)}
            >
              <strong>{e.version}</strong> <span className="pz-hint">{e.date}</span>
              {!shown && (
                <span className="pz-hint">
                  {" · "}
                  {t("update.history_item_count", { count: countNoteItems(e.notes) })}
                </span>
              )}
            </button>
            {shown && <ReleaseNotesText notes={e.notes} details={e.details} />}
          </div>
        );
      })}
    </>
  );
}

// The notes of a found release: a digest when every line allows one, else
// the plain notes by version.
export function UpdateNotes({ pending, failed }: { pending: PendingUpdate; failed: boolean }) {
  const { t } = useTranslation();
  const history = pending.notesHistory;
  const digest = useMemo(() => buildReleaseDigest(history, pending.currentVersion), [history, pending.currentVersion]);
  const error = failed && (
    <Notice tone="error" data-testid="update-install-error">
      {t("update.install_error")}
    </Notice>
  );
  if (digest) {
    return (
      <div className="pz-update-notes" data-testid="update-notes">
        <ReleaseDigestView
          digest={digest}
          entries={history}
          version={pending.version}
          currentVersion={pending.currentVersion}
        />
        {error}
      </div>
    );
  }
  const only = history.length === 1 ? history[0] : undefined;
  return (
    <div className="pz-update-notes" data-testid="update-notes">
      <p data-testid="update-available-message">
        {t("update.available_message", { version: pending.version, current: pending.currentVersion })}
      </p>
      {(history.length > 0 || pending.notes !== null) && (
        <section className="pz-update-notes-panel" data-testid="update-notes-panel">
          <h3 className="pz-update-caption">{t("update.notes_label")}</h3>
          {history.length === 0 && pending.notes !== null && <ReleaseNotesText notes={pending.notes} />}
          {only && <ReleaseNotesText notes={only.notes} details={only.details} />}
          {history.length > 1 && <NotesByVersion entries={history} />}
        </section>
      )}
      {error}
    </div>
  );
}
