import { useEffect } from "react";
import { useQuery } from "@tanstack/react-query";
import { useAuthToken } from "../api/session";
import { getActiveCurrency, getLegalCountryCode, getMoneyLocale } from "../money";
import { establishmentQuery } from "../settings/queries";
import { useShopProfileReady } from "../shell/shopProfile";
import { getDisplayController, useDisplaySettingsFeed } from "./access";
import { useLanDisplayKeeper } from "./lan/keeper";
import { useDisplayWindowDriver } from "./windowDriver";

// What the page root tells the display: who the shop is, its texts, and the
// welcome screen whenever nobody is signed in. These reach the display in
// training too (it then shows the shop's idle screen). It also keeps the LAN
// display server for tablets started or stopped, and this computer's display
// window where the preferences put it.
export default function CustomerDisplayWiring({ signedIn }: { signedIn: boolean }) {
  const token = useAuthToken();
  const profileReady = useShopProfileReady();
  const shop = useQuery({ ...establishmentQuery(token), enabled: signedIn && token !== null });
  const name = shop.data?.commercial_name || shop.data?.name || "";
  const logoUrl = shop.data?.logo_url ?? null;
  const shopKnown = shop.isSuccess || shop.isError;

  useEffect(() => {
    getDisplayController()?.idleIfFresh();
  }, []);

  useEffect(() => {
    if (!signedIn) getDisplayController()?.idle();
  }, [signedIn]);

  useEffect(() => {
    if (!signedIn || !shopKnown || profileReady === null) return;
    try {
      getDisplayController()?.setIdentity({
        shop: { name, logoUrl },
        money: { currency: getActiveCurrency(), locale: getMoneyLocale(), legalCountryCode: getLegalCountryCode() },
      });
    } catch {
      // No active currency yet: the next profile change tries again.
    }
  }, [signedIn, shopKnown, name, logoUrl, profileReady]);

  useDisplaySettingsFeed(token, signedIn);
  useLanDisplayKeeper();
  useDisplayWindowDriver();
  return null;
}
