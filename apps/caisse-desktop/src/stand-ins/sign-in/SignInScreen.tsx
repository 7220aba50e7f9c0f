import { useTranslation } from "react-i18next";
import { SignInForm } from "./SignInForm";

// Stand-in sign-in screen: the first thing the till shows.
export function SignInScreen() {
  const { t } = useTranslation();
  return (
    <div className="pz-sign-in" data-testid="sign-in">
      <div className="pz-sign-in-card">
        <h1 className="pz-sign-in-title">{t("common.app_name")}</h1>
        <p className="pz-hint">{t("signIn.intro")}</p>
        <SignInForm />
      </div>
    </div>
  );
}
