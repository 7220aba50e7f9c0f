import { useEffect, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { useQuery } from "@tanstack/react-query";
import { defaultCurrencyFor } from "@pelzo/caisse-core";
import { useAuthToken } from "../api/session";
import { setActiveCurrency, setMoneyLocale } from "../money";
import { establishmentLegalQuery } from "../settings/queries";
import { shopProfileReady } from "./shopProfile";

/** The currency of the shop's legal country; EUR when the country is unknown. */
export function currencyForCountry(countryCode: string | null | undefined): string {
  if (!countryCode) return "EUR";
  return defaultCurrencyFor(countryCode) || "EUR";
}

// Sets the active currency from the shop's legal profile before anything that
// may lay out an amount or a receipt is shown. A failed read gives EUR.
export function ShopProfileGate({ children }: { children: ReactNode }) {
  const { t } = useTranslation();
  const token = useAuthToken();
  const legal = useQuery({ ...establishmentLegalQuery(token), enabled: token !== null });
  const [ready, setReady] = useState(false);
  const settled = legal.isSuccess || legal.isError;
  const country = legal.data?.legal_country_code ?? null;

  useEffect(() => {
    if (!settled) return;
    setActiveCurrency(currencyForCountry(country));
    setMoneyLocale({ legalCountryCode: country });
    setReady(true);
    shopProfileReady.set(country ?? "");
  }, [settled, country]);
  useEffect(() => () => shopProfileReady.set(null), []);

  if (!ready) {
    return (
      <p className="pz-hint pz-main" data-testid="shop-loading">
        {t("common.loading")}
      </p>
    );
  }
  return <>{children}</>;
}
