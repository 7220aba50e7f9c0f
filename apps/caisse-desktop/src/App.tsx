import { useTranslation } from "react-i18next";
import type { ReactNode } from "react";

// The till frame. Sign-in and the sales screen are not part of this build:
// the main area holds a plain stand-in until they arrive.
export function AppRoot({ update }: { update?: ReactNode }) {
  const { t } = useTranslation();
  return (
    <div className="pz-frame" data-testid="till-frame">
      <header className="pz-topbar">
        <span className="pz-topbar-title" data-testid="till-title">
          {t("common.app_name")} · {t("common.till_title")}
        </span>
        {update}
      </header>
      <main className="pz-main">
        <p data-testid="till-ready">{t("common.till_ready")}</p>
        <p className="pz-hint">{t("common.stand_in_note")}</p>
      </main>
    </div>
  );
}
