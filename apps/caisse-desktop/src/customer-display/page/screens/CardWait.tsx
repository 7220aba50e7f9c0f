import type { CardWaitScreen } from "@pelzo/caisse-core";
import { useDisplay } from "../context";
import { amount, figureSize } from "../money";
import { Frame, u } from "./common";

export function CardWaitView({ screen }: { screen: CardWaitScreen }) {
  const { t } = useDisplay();
  const text = amount(screen.amountCents);
  return (
    <Frame heading={t("heading_caution")} showLanguage>
      <div className="pz-cd-card-wait" data-testid="screen-card-wait">
        <div className="pz-cd-card-wait-title" style={{ fontSize: u(112) }}>
          {t("present_card")}
        </div>
        <div className="pz-cd-figure-amount" data-testid="card-wait-amount" style={{ fontSize: u(figureSize(text, 80)) }}>
          {text}
        </div>
        <div className="pz-cd-note" data-testid="card-wait-note">
          {screen.purpose === "caution_hold" ? t("caution_hold_note") : t("caution_saved_note")}
        </div>
      </div>
    </Frame>
  );
}
