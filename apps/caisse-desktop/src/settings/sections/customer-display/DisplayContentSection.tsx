import { useLayoutEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button, Notice, Switch, TextField } from "../../../components/fields";
import { translate as displayText, displayLanguageOf } from "../../../customer-display/page/i18n";
import { SectionCard } from "../../SectionCard";
import { useSaveSection } from "../../SaveScopeContext";
import { useSettingsViewer } from "../../viewer";
import {
  FIELD_LIMITS,
  OFFER_FIELDS,
  codePoints,
  counterShown,
  errorFieldFor,
  previewSettings,
  type ContentOfferField,
  type ContentTextField,
} from "./contentForm";
import { DisplayPreview, type PreviewTab } from "./DisplayPreview";
import { useDisplayContentSettings, type DisplayContentSettings } from "./useDisplayContentSettings";

export const DISPLAY_CONTENT_SECTION_ID = "customer-display-custom";
const WIDE_PX = 600;

const LABELS: Record<ContentTextField, [label: string, example: string]> = {
  welcome_line_1: ["welcome_line_1", "welcome_line_1_example"],
  welcome_line_2: ["welcome_line_2", "welcome_line_2_example"],
  thanks_message: ["thanks_label", "thanks_example"],
  review_caption: ["review_caption", "review_caption_example"],
  review_url: ["review_url", "review_url_example"],
};
const SWITCHES: Record<ContentOfferField, string> = {
  offer_self_entry: "switch_self_entry",
  offer_language_menu: "switch_language_menu",
  offer_receipt_email: "switch_receipt_email",
  offer_receipt_qr: "switch_receipt_qr",
};
const ERROR_TEXTS: Partial<Record<string, string>> = {
  welcome: "error_welcome",
  thanks: "error_thanks",
  review_url: "error_review_url",
  review_caption: "error_review_caption",
};

function useWidth<T extends HTMLElement>(): [React.RefObject<T | null>, number] {
  const ref = useRef<T>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const measure = () => setWidth(el.clientWidth);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  return [ref, width];
}

// What every customer display of the shop says and offers; only the owner edits it.
export function DisplayContentSection() {
  const { t } = useTranslation();
  const viewer = useSettingsViewer();
  const model = useDisplayContentSettings(viewer.isOwner);
  const [tab, setTab] = useState<PreviewTab>("idle");
  const [ref, width] = useWidth<HTMLDivElement>();
  useSaveSection({
    id: DISPLAY_CONTENT_SECTION_ID,
    order: 2,
    dirty: model.canEdit && model.dirty,
    blocked: model.canEdit && model.dirty && (!model.urlValid || model.missing !== null),
    save: model.save,
    discard: model.discard,
  });

  const language = displayLanguageOf(model.locale?.slice(0, 2).toLowerCase());
  const wide = width >= WIDE_PX;
  const preview = (
    <div className={wide ? "pz-display-custom-preview pz-display-custom-preview--side" : "pz-display-custom-preview"}>
      <DisplayPreview
        tab={tab}
        onTab={setTab}
        settings={previewSettings(model.form)}
        shop={model.shop}
        locale={model.locale}
      />
    </div>
  );
  const footer = (
    <>
      {model.canEdit && model.hasCustomText && (
        <Button onClick={model.resetTexts} data-testid="display-custom-reset">
          {t("displayCustom.reset")}
        </Button>
      )}
      {model.error?.field === "save" && (
        <Notice tone="error" data-testid="display-custom-save-error">
          {t("displayCustom.save_failed")}
        </Notice>
      )}
    </>
  );

  return (
    <SectionCard title={t("displayCustom.title")} saveSection={DISPLAY_CONTENT_SECTION_ID} data-testid="display-custom-section">
      <div ref={ref}>
        {model.loadFailed ? (
          <Notice tone="error" data-testid="display-custom-load-failed">
            {t("displayCustom.load_failed")}
          </Notice>
        ) : !model.loaded ? (
          <p className="pz-hint" data-testid="display-custom-loading">
            {t("displayCustom.loading")}
          </p>
        ) : (
          <div className={wide ? "pz-display-custom pz-display-custom--wide" : "pz-display-custom"}>
            <div className="pz-display-custom-form">
              {model.canEdit ? (
                <ContentForm model={model} onTab={setTab} defaults={(key) => displayText(language, key)} />
              ) : (
                <ReadOnly model={model} />
              )}
              {wide && footer}
            </div>
            {preview}
            {!wide && footer}
          </div>
        )}
      </div>
    </SectionCard>
  );
}

function ContentForm({
  model,
  onTab,
  defaults,
}: {
  model: DisplayContentSettings;
  onTab: (tab: PreviewTab) => void;
  defaults: (key: "welcome" | "thanks") => string;
}) {
  const { t } = useTranslation();
  const form = model.form;
  const field = (name: ContentTextField, tab: PreviewTab, defaultKey?: "welcome" | "thanks") => {
    const max = FIELD_LIMITS[name];
    const hints: string[] = [];
    if (defaultKey) hints.push(t("displayCustom.default_hint", { text: defaults(defaultKey) }));
    if (counterShown(form[name], max)) hints.push(t("displayCustom.counter", { count: codePoints(form[name]), max }));
    const errors: string[] = [];
    const errorKey = model.error && model.error.field === errorFieldFor(name) ? ERROR_TEXTS[model.error.field] : undefined;
    if (errorKey) errors.push(t(`displayCustom.${errorKey}`));
    if (name === "review_caption" && model.reviewChecked && model.missing === "caption")
      errors.push(t("displayCustom.missing_caption"));
    if (name === "review_url" && model.reviewChecked && model.missing === "link") errors.push(t("displayCustom.missing_link"));
    if (name === "review_url" && model.urlRefused && !errorKey) errors.push(t("displayCustom.error_review_url"));
    const review = name === "review_caption" || name === "review_url";
    const [label, example] = LABELS[name];
    return (
      <div>
        <TextField
          label={t(`displayCustom.${label}`)}
          placeholder={t(`displayCustom.${example}`)}
          value={form[name]}
          maxLength={max}
          inputMode={name === "review_url" ? "url" : undefined}
          hint={hints.length > 0 ? hints.join(" · ") : undefined}
          onChange={(v) => model.change({ [name]: v })}
          onFocus={() => onTab(tab)}
          onBlur={review ? model.checkReview : undefined}
          data-testid={`display-custom-${name}`}
        />
        {errors.map((e) => (
          <div key={e} className="pz-field-error" role="alert" data-testid={`display-custom-${name}-error`}>
            {e}
          </div>
        ))}
      </div>
    );
  };
  return (
    <div className="pz-stack">
      <h3 className="pz-display-custom-group">{t("displayCustom.group_welcome")}</h3>
      <p className="pz-hint" data-testid="display-custom-texts-note">
        {t("displayCustom.texts_note")}
      </p>
      {field("welcome_line_1", "idle", "welcome")}
      {field("welcome_line_2", "idle")}
      <h3 className="pz-display-custom-group">{t("displayCustom.group_thanks")}</h3>
      {field("thanks_message", "thanks", "thanks")}
      <h3 className="pz-display-custom-group">{t("displayCustom.group_review")}</h3>
      {field("review_caption", "thanks")}
      <div>
        {field("review_url", "thanks")}
        <p className="pz-hint">{t("displayCustom.review_url_hint")}</p>
      </div>
      <h3 className="pz-display-custom-group">{t("displayCustom.group_offers")}</h3>
      <div className="pz-stack" onFocus={() => onTab("ticket")}>
        {OFFER_FIELDS.map((name) => (
          <Switch
            key={name}
            label={t(`displayCustom.${SWITCHES[name]}`)}
            hint={t(`displayCustom.${SWITCHES[name]}_hint`)}
            checked={form[name]}
            onChange={(on) => {
              model.change({ [name]: on });
              onTab("ticket");
            }}
            data-testid={`display-custom-${name}`}
          />
        ))}
        <p className="pz-hint">{t("displayCustom.always_offered")}</p>
      </div>
    </div>
  );
}

function ReadOnly({ model }: { model: DisplayContentSettings }) {
  const { t } = useTranslation();
  const form = model.form;
  const text = (name: ContentTextField) => (
    <div className="pz-field" key={name}>
      <span className="pz-hint">{t(`displayCustom.${LABELS[name][0]}`)}</span>
      <span data-testid={`display-custom-${name}`}>{form[name] === "" ? "-" : form[name]}</span>
    </div>
  );
  return (
    <div className="pz-stack" data-testid="display-custom-readonly">
      <Notice tone="information">{t("displayCustom.owner_only")}</Notice>
      {text("welcome_line_1")}
      {text("welcome_line_2")}
      {text("thanks_message")}
      {text("review_caption")}
      {text("review_url")}
      {OFFER_FIELDS.map((name) => (
        <div className="pz-field" key={name}>
          <span className="pz-hint">{t(`displayCustom.${SWITCHES[name]}`)}</span>
          <span data-testid={`display-custom-${name}`}>
            {t(form[name] ? "displayCustom.state_on" : "displayCustom.state_off")}
          </span>
        </div>
      ))}
    </div>
  );
}
