import { useTranslation } from "react-i18next";

// What a settings page shows until its feature is built.
export function SettingsPlaceholder({ name }: { name: string }) {
  const { t } = useTranslation();
  return (
    <div className="pz-settings-placeholder" data-testid={`settings-placeholder-${name}`}>
      <p>{t("settingsFrame.placeholder")}</p>
    </div>
  );
}
