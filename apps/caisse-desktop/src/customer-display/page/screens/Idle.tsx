import { useDisplay } from "../context";
import { LanguagePicker, ShopMark, u, ZoomControl } from "./common";

export function IdleScreen() {
  const { snapshot, t } = useDisplay();
  const { shop } = snapshot;
  const { settings } = shop;
  // A till that does not know its shop yet: nothing to welcome with.
  if (shop.name.trim() === "" && !shop.logoUrl) {
    return (
      <div className="pz-cd-blank" data-testid="screen-blank">
        <div className="pz-cd-corner">
          <ZoomControl />
        </div>
      </div>
    );
  }
  return (
    <div className="pz-cd-idle" data-testid="screen-idle">
      <div className="pz-cd-corner">
        {settings.offerLanguageMenu && <LanguagePicker />}
        <ZoomControl />
      </div>
      <div className="pz-cd-idle-centre">
        <ShopMark size={200} />
        <div className="pz-cd-idle-name" style={{ fontSize: u(88) }} data-testid="idle-shop-name">
          {shop.name}
        </div>
        <div className="pz-cd-welcome" style={{ fontSize: u(52) }} data-testid="welcome-line-1">
          {settings.welcomeLine1 ?? t("welcome")}
        </div>
        {settings.welcomeLine2 && (
          <div className="pz-cd-welcome-2" style={{ fontSize: u(30) }} data-testid="welcome-line-2">
            {settings.welcomeLine2}
          </div>
        )}
      </div>
    </div>
  );
}
