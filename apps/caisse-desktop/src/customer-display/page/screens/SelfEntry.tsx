import { useEffect, useRef, useState } from "react";
import {
  isValidEmail,
  PHONE_COUNTRIES,
  phoneCallingCode,
  phoneCountryOr,
  type SelfEntryDraft,
  type SelfEntryField,
  type SelfEntryScreen,
} from "@pelzo/caisse-core";
import { useDisplay } from "../context";
import { EmailKeyboard, Key, KeyRow, keyTestId } from "../keyboards/Keys";
import {
  accentedLetters,
  addPhoneDigit,
  emailPhysicalKey,
  eraseLast,
  erasePhoneDigit,
  isNameCharacter,
  letterRows,
  nameKeyRows,
  shiftActive,
  typeNameKey,
} from "../keyboards/rules";
import { Flag, Frame, LanguagePicker, ShopMark, WaitingView } from "./common";
import { checkSubmit, nextField, recapLines, reformatPhone, startingDraft, type SelfEntryError } from "./self-entry-rules";

const FIELD_LABELS = { firstName: "field_first_name", lastName: "field_last_name", email: "field_email", phone: "field_phone" } as const;

export function SelfEntryView({ screen }: { screen: SelfEntryScreen }) {
  const { post, t, language, snapshot } = useDisplay();
  const [draft, setDraft] = useState<SelfEntryDraft>(() => startingDraft(screen));
  const [error, setError] = useState<SelfEntryError>(null);
  const [manualShift, setManualShift] = useState<boolean | null>(null);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [submitted, setSubmitted] = useState(false);
  const [editingAgain, setEditingAgain] = useState(false);
  const live = useRef({ draft, manualShift, submitted, editingAgain });
  live.current = { draft, manualShift, submitted, editingAgain };

  // Every change of the draft reaches the till: as a draft while the customer
  // types, as a sign of life while they edit an entry the till already holds.
  const draftText = JSON.stringify(draft);
  useEffect(() => {
    const { submitted: done, editingAgain: again } = live.current;
    if (again) post({ v: 1, type: "self-entry-active", entryId: screen.entryId });
    else if (!done) post({ v: 1, type: "self-entry-draft", entryId: screen.entryId, draft: live.current.draft });
  }, [draftText]);

  const update = (change: Partial<SelfEntryDraft>) => {
    setError(null);
    setManualShift(null);
    setDraft((d) => ({ ...d, ...change }));
  };
  const editField = (field: SelfEntryField, f: (text: string) => string) => {
    const d = live.current.draft;
    if (field === "firstName" || field === "lastName") update({ [field]: f(d[field]) });
    else if (field === "email") update({ email: f(d.email) });
  };
  const typeName = (key: string) => {
    const d = live.current.draft;
    if (d.field !== "firstName" && d.field !== "lastName") return;
    const text = d[d.field];
    update({ [d.field]: typeNameKey(text, key, shiftActive(text, live.current.manualShift), language) });
  };
  const phoneEdit = (raw: string | null) => {
    if (raw === null) return;
    const d = live.current.draft;
    const formatted = reformatPhone(raw, d.phoneCountry);
    update({ phoneNational: formatted.text, phoneCountry: formatted.country });
  };
  const submit = () => {
    const check = checkSubmit(live.current.draft, language);
    if (!check.ok) {
      setError(check.error);
      if (check.error === "email_invalid") setDraft((d) => ({ ...d, field: "email" }));
      return;
    }
    post({ v: 1, type: "self-entry-submit", entryId: screen.entryId, draft: check.draft });
    setSubmitted(true);
    setEditingAgain(false);
  };
  const next = () => {
    const d = live.current.draft;
    if (d.field === "phone") return submit();
    if (d.field === "email" && d.email.trim() !== "" && !isValidEmail(d.email)) return setError("email_invalid");
    const n = nextField(d.field);
    if (n) update({ field: n });
  };
  const cancel = () => post({ v: 1, type: "self-entry-cancel", entryId: screen.entryId });

  const waiting = (screen.waiting || submitted) && !editingAgain;

  useEffect(() => {
    if (waiting) return;
    const onKey = (e: KeyboardEvent) => {
      const d = live.current.draft;
      if (e.key === "Enter") {
        e.preventDefault();
        return next();
      }
      if (d.field === "phone") {
        if (e.key === "Backspace") {
          e.preventDefault();
          phoneEdit(erasePhoneDigit(d.phoneNational));
        } else if (/^[0-9]$/.test(e.key)) {
          e.preventDefault();
          phoneEdit(addPhoneDigit(d.phoneNational.replace(/[^0-9+]/g, ""), e.key));
        }
        return;
      }
      if (d.field === "email") {
        const nextText = emailPhysicalKey(d.email, e);
        if (nextText !== null) {
          e.preventDefault();
          update({ email: nextText });
        }
        return;
      }
      if (e.ctrlKey || e.metaKey || e.altKey) return;
      if (e.key === "Backspace") {
        e.preventDefault();
        editField(d.field, eraseLast);
      } else if (isNameCharacter(e.key)) {
        e.preventDefault();
        // Typed as a key of the page: automatic capitals, lower case otherwise.
        const text = d[d.field];
        update({ [d.field]: typeNameKey(text, e.key === " " ? " " : e.key.toLocaleLowerCase(language), shiftActive(text, null), language) });
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [waiting, language]);

  if (waiting) {
    return (
      <Frame heading={t("heading_self_entry")} showLanguage={false}>
        <WaitingView title={t("self_entry_waiting")} recap={recapLines(draft, screen.phoneCountry)} onEdit={() => setEditingAgain(true)} testId="self-entry-waiting" />
      </Frame>
    );
  }

  const shift = draft.field === "firstName" || draft.field === "lastName" ? shiftActive(draft[draft.field], manualShift) : false;
  const country = phoneCountryOr(draft.phoneCountry);

  return (
    <div className="pz-cd-self-entry" data-testid="screen-self-entry">
      <header className="pz-cd-header">
        <ShopMark size={56} />
        <div className="pz-cd-header-text">
          <div className="pz-cd-shop-name">{snapshot.shop.name}</div>
        </div>
        <div className="pz-cd-header-tools">{snapshot.shop.settings.offerLanguageMenu && <LanguagePicker />}</div>
      </header>
      <div className="pz-cd-title" data-testid="self-entry-title">
        {t("self_entry_title")}
      </div>
      <div className="pz-cd-tiles">
        {(["firstName", "lastName", "email", "phone"] as const).map((field) => {
          const active = draft.field === field;
          const value = field === "phone" ? draft.phoneNational : draft[field];
          return (
            <div key={field} className={"pz-cd-tile" + (active ? " pz-cd-tile--active" : "")}>
              {field === "phone" && (
                <button
                  type="button"
                  className="pz-cd-prefix"
                  data-testid="phone-country"
                  aria-label={t("phone_country_button", { country })}
                  onClick={() => {
                    update({ field: "phone" });
                    setPickerOpen(true);
                  }}
                >
                  <Flag country={country} size={28} />+{phoneCallingCode(country)} ▾
                </button>
              )}
              <button type="button" className="pz-cd-tile-button" data-testid={`tile-${field}`} onClick={() => update({ field })}>
                <span className="pz-cd-tile-label">{t(FIELD_LABELS[field])}</span>
                <span className="pz-cd-tile-value" data-testid={`value-${field}`}>
                  {value === "" && field === "email" && !active ? <span className="pz-cd-placeholder">{t("self_entry_placeholder_email")}</span> : value}
                  {active && <span className="pz-cd-caret" aria-hidden="true" />}
                </span>
              </button>
            </div>
          );
        })}
      </div>
      <div className={error ? "pz-cd-error" : "pz-cd-note"} data-testid="self-entry-message" role={error ? "alert" : undefined}>
        {error === "email_invalid" ? t("email_invalid") : error === "empty" ? t("self_entry_empty") : t("self_entry_note")}
      </div>
      <label className="pz-cd-consent">
        <input type="checkbox" data-testid="self-entry-consent" checked={draft.marketingOptIn} onChange={(e) => update({ marketingOptIn: e.target.checked })} />
        {t("email_consent")}
      </label>
      {pickerOpen && draft.field === "phone" ? (
        <CountryPicker
          current={country}
          onPick={(c) => {
            const formatted = reformatPhone(draft.phoneNational.replace(/[^0-9+]/g, ""), c);
            update({ phoneCountry: formatted.text.startsWith("+") ? formatted.country : c, phoneNational: formatted.text });
            setPickerOpen(false);
          }}
        />
      ) : draft.field === "email" ? (
        <EmailKeyboard edit={(f) => editField("email", f)} eraseTestId="self-entry-erase">
          <Key label={t("cancel")} width={3} testId="self-entry-cancel" variant="muted" onPress={cancel} />
          <Key label={t("key_next")} width={8} testId="self-entry-next" variant="primary" onPress={next} />
        </EmailKeyboard>
      ) : draft.field === "phone" ? (
        <div className="pz-cd-keyboard pz-cd-phone-pad" data-testid="phone-pad">
          {["123", "456", "789"].map((row) => (
            <KeyRow key={row}>
              {[...row].map((d) => (
                <Key key={d} label={d} testId={keyTestId(d)} onPress={() => phoneEdit(addPhoneDigit(draft.phoneNational.replace(/[^0-9+]/g, ""), d))} />
              ))}
            </KeyRow>
          ))}
          <KeyRow>
            <Key label="0" testId="key-0" onPress={() => phoneEdit(addPhoneDigit(draft.phoneNational.replace(/[^0-9+]/g, ""), "0"))} />
            <Key label={`⌫ ${t("key_erase")}`} testId="self-entry-erase" onPress={() => phoneEdit(erasePhoneDigit(draft.phoneNational))} />
          </KeyRow>
          <KeyRow>
            <Key label={t("cancel")} testId="self-entry-cancel" variant="muted" onPress={cancel} />
            <Key label={t("key_finish")} testId="self-entry-next" variant="primary" onPress={submit} />
          </KeyRow>
        </div>
      ) : (
        <NameKeyboard
          shift={shift}
          onKey={typeName}
          onShift={() => setManualShift(!shift)}
          onErase={() => editField(draft.field, eraseLast)}
          onCancel={cancel}
          onNext={next}
        />
      )}
    </div>
  );
}

function NameKeyboard({ shift, onKey, onShift, onErase, onCancel, onNext }: { shift: boolean; onKey(k: string): void; onShift(): void; onErase(): void; onCancel(): void; onNext(): void }) {
  const { language, t } = useDisplay();
  const [first] = letterRows(language);
  const { second, third } = nameKeyRows(language);
  const show = (k: string) => (shift && k !== "ß" ? k.toLocaleUpperCase(language) : k);
  const letters = (keys: string[]) => keys.map((k) => <Key key={k} label={show(k)} testId={keyTestId(k)} onPress={() => onKey(k)} />);
  return (
    <div className="pz-cd-keyboard" data-testid="name-keyboard" aria-label={t("keyboard_label")}>
      <KeyRow>{letters(accentedLetters(language))}</KeyRow>
      <KeyRow>{letters([...first!])}</KeyRow>
      <KeyRow>{letters(second)}</KeyRow>
      <KeyRow>
        <Key label={shift ? `⇧ ${t("key_shift")}` : t("key_shift")} width={1.5} testId="key-shift" onPress={onShift} />
        {letters(third)}
        <Key label={`⌫ ${t("key_erase")}`} width={1.5} testId="self-entry-erase" onPress={onErase} />
      </KeyRow>
      <KeyRow>
        <Key label={t("cancel")} width={3} testId="self-entry-cancel" variant="muted" onPress={onCancel} />
        <Key label={t("key_space")} width={5} testId="key-space" onPress={() => onKey(" ")} />
        <Key label={t("key_next")} width={3} testId="self-entry-next" variant="primary" onPress={onNext} />
      </KeyRow>
    </div>
  );
}

function countryName(code: string, language: string): string {
  try {
    return new Intl.DisplayNames([language], { type: "region" }).of(code) ?? code;
  } catch {
    return code;
  }
}

function CountryPicker({ current, onPick }: { current: string; onPick(country: string): void }) {
  const { language, t } = useDisplay();
  return (
    <div className="pz-cd-country-picker" data-testid="phone-country-picker">
      <div className="pz-cd-title">{t("phone_country_title")}</div>
      <div className="pz-cd-country-grid">
        {PHONE_COUNTRIES.map((c) => (
          <button key={c} type="button" data-testid={`phone-country-${c}`} aria-current={c === current} className="pz-cd-country" onClick={() => onPick(c)}>
            <Flag country={c} size={40} />
            <span>+{phoneCallingCode(c)}</span>
            <span>{countryName(c, language)}</span>
          </button>
        ))}
      </div>
    </div>
  );
}
