import { Fragment, useCallback, useLayoutEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import {
  isBlank,
  shortVersionLabel,
  type DigestItem,
  type ReleaseDigest,
  type ReleaseHistoryEntry,
} from "./releaseNotes";
import { ReleaseNotesText } from "./ReleaseNotesText";
import "./update.css";

// A row counts as hidden once its bottom lies this far below the visible part.
const HIDDEN_SLACK_PX = 4;

function countHiddenBelow(list: HTMLElement): number {
  const bottom = list.getBoundingClientRect().bottom;
  let hidden = 0;
  for (const row of list.querySelectorAll<HTMLElement>("[data-digest-row]")) {
    if (row.getBoundingClientRect().bottom > bottom + HIDDEN_SLACK_PX) hidden += 1;
  }
  return hidden;
}

function VersionPill({ item, highlighted }: { item: DigestItem; highlighted: boolean }) {
  return (
    <span
      className={`pz-digest-pill${highlighted ? " pz-digest-pill--highlighted" : ""}`}
      data-testid="release-digest-pill"
    >
      {item.label}
    </span>
  );
}

export function ReleaseDigestView({
  digest,
  entries,
  version,
  currentVersion,
}: {
  digest: ReleaseDigest;
  entries: readonly ReleaseHistoryEntry[];
  version: string;
  currentVersion: string;
}) {
  const { t } = useTranslation();
  const label = (v: string) => (digest.fullLabels ? v : shortVersionLabel(v));
  const [byVersion, setByVersion] = useState(false);
  const hasDetails = entries.some((e) => !isBlank(e.details));
  const listRef = useRef<HTMLDivElement>(null);
  const [hiddenBelow, setHiddenBelow] = useState(0);

  const recount = useCallback(() => {
    if (listRef.current) setHiddenBelow(countHiddenBelow(listRef.current));
  }, []);
  useLayoutEffect(() => {
    if (byVersion) return;
    recount();
    window.addEventListener("resize", recount);
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(recount) : null;
    if (listRef.current) observer?.observe(listRef.current);
    return () => {
      window.removeEventListener("resize", recount);
      observer?.disconnect();
    };
  }, [digest, byVersion, recount]);

  const highlighted = new Set(digest.highlighted);
  return (
    <div className="pz-digest" data-testid="release-digest">
      <p data-testid="release-digest-intro">
        {t("update.progress_intro", { current: label(currentVersion), version: label(version) })}
      </p>
      <div className="pz-digest-chips" data-testid="release-digest-chips">
        <span className="pz-digest-chip pz-digest-chip--you">{t("update.progress_you", { version: label(currentVersion) })}</span>
        {digest.chips.map((chip, i) => (
          <Fragment key={i}>
            <span
              className={`pz-digest-link${i === digest.chips.length - 1 ? " pz-digest-link--target" : ""}`}
              aria-hidden
            />
            {chip.kind === "count" ? (
              <span className="pz-digest-chip pz-digest-chip--count" data-testid="release-digest-chip">
                {t("update.progress_versions", { count: chip.count })}
              </span>
            ) : (
              <span
                className={`pz-digest-chip${chip.target ? " pz-digest-chip--target" : ""}`}
                data-testid="release-digest-chip"
              >
                {chip.label}
              </span>
            )}
          </Fragment>
        ))}
      </div>
      {byVersion ? (
        <div className="pz-digest-list" data-testid="release-digest-by-version">
          {entries.map((e) => (
            <div key={e.version} className="pz-digest-version">
              <p>
                <strong>{label(e.version)}</strong> <span className="pz-hint">{e.date}</span>
              </p>
              <ReleaseNotesText notes={isBlank(e.details) ? e.notes : (e.details as string)} />
            </div>
          ))}
        </div>
      ) : (
        <div className="pz-digest-scroll">
          <div className="pz-digest-list" ref={listRef} onScroll={recount} data-testid="release-digest-list">
            {digest.features.map((item, i) => (
              <div key={`f${i}`} className="pz-digest-row" data-digest-row data-testid="release-digest-feature">
                <span className="pz-digest-emoji">{item.emoji}</span>
                <div className="pz-digest-text">
                  <strong>{item.title}</strong> {item.explanation}
                  {item.tag && <span className="pz-digest-tag">{item.tag}</span>}
                </div>
                <VersionPill item={item} highlighted={highlighted.has(item.version)} />
              </div>
            ))}
            {digest.also.map((item, i) => (
              <div key={`a${i}`} className="pz-digest-row pz-digest-row--also" data-digest-row data-testid="release-digest-also">
                <div className="pz-digest-text">
                  <strong>{item.title} :</strong> {item.explanation}
                  {item.tag && <span className="pz-digest-tag">{item.tag}</span>}
                </div>
                <VersionPill item={item} highlighted={highlighted.has(item.version)} />
              </div>
            ))}
          </div>
          {hiddenBelow > 0 && (
            <span className="pz-digest-more" data-testid="release-digest-more">
              {t("update.more_below", { count: hiddenBelow })}
            </span>
          )}
        </div>
      )}
      {hasDetails && (
        <button
          type="button"
          className="pz-link-button"
          aria-expanded={byVersion}
          data-testid="release-digest-details-toggle"
          onClick={() => setByVersion((v) => !v)}
        >
          {byVersion ? t("update.details_by_version_hide") : t("update.details_by_version")}
        </button>
      )}
    </div>
  );
}
