import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useQuery } from "@tanstack/react-query";
import {
  capitalizeName,
  internationalPhone,
  phoneCountryOf,
  phoneCountryOr,
  readSelfEntryDraft,
  type PhoneCountry,
  type SelfEntryDraft,
} from "@pelzo/caisse-core";
import { apiJson } from "../../api/client";
import { useAuthToken } from "../../api/session";
import { Button, Notice, TextField } from "../../components/fields";
import { useCustomerDisplaySettings, useDisplayPresent, withDisplay } from "../../customer-display/access";
import { establishmentLegalQuery } from "../../settings/queries";
import { useHasPermission } from "../../team/viewer";
import { randomId } from "./randomId";
import { ticketActions } from "./ticketState";

// Stand-in for the customer picker's self entry: the customer types their
// details on the display, the cashier reviews and files them.

interface Values {
  firstName: string;
  lastName: string;
  email: string;
  phone: string;
  marketingOptIn: boolean;
}

const EMPTY: Values = { firstName: "", lastName: "", email: "", phone: "", marketingOptIn: false };

export function valuesFromDraft(draft: SelfEntryDraft, shopCountry: string): Values {
  const national = draft.phoneNational.trim();
  return {
    firstName: capitalizeName(draft.firstName.trim()),
    lastName: capitalizeName(draft.lastName.trim()),
    email: draft.email.trim(),
    phone: national === "" ? "" : internationalPhone(national, phoneCountryOr(draft.phoneCountry || shopCountry)),
    marketingOptIn: draft.marketingOptIn,
  };
}

/** The shop's legal country, a code or a name, as a phone country; "FR" when it names none. */
export function shopPhoneCountry(country: string | null | undefined): PhoneCountry {
  return phoneCountryOf(country) ?? "FR";
}

type Phase = "live" | "review" | "manual";

export function SelfEntryFlow() {
  const { t } = useTranslation();
  const token = useAuthToken();
  const present = useDisplayPresent();
  const record = useCustomerDisplaySettings();
  const canView = useHasPermission("can_view_customers");
  const canEdit = useHasPermission("can_edit_customers");
  const legal = useQuery({ ...establishmentLegalQuery(token), enabled: token !== null });
  const country = shopPhoneCountry(legal.data?.legal_country_code);
  const [entryId, setEntryId] = useState<string | null>(null);
  const [phase, setPhase] = useState<Phase>("live");
  const [values, setValues] = useState<Values>(EMPTY);
  const [notice, setNotice] = useState<"display_lost" | "save_failed" | null>(null);
  const offered = record?.offer_self_entry !== false && canView && canEdit && present && entryId === null;

  const close = () => {
    if (entryId !== null) withDisplay((c) => c.endSelfEntry(entryId), undefined);
    setEntryId(null);
  };

  useEffect(() => {
    if (entryId === null) return;
    const stop = withDisplay(
      (c) =>
        c.onSelfEntry((m) => {
          if (m.entryId !== entryId) return;
          if (m.type === "self-entry-cancel") {
            c.endSelfEntry(entryId);
            setEntryId(null);
            return;
          }
          const draft = readSelfEntryDraft(m.draft);
          if (draft === null) return;
          setValues(valuesFromDraft(draft, country));
          if (m.type === "self-entry-submit") {
            c.holdSelfEntry(entryId);
            setPhase("review");
          }
        }),
      () => {},
    );
    return stop;
  }, [entryId, country]);

  // A display that goes away leaves the cashier to type the details.
  const wasPresent = useRef(present);
  useEffect(() => {
    if (wasPresent.current && !present && entryId !== null && phase === "live") {
      withDisplay((c) => c.endSelfEntry(entryId), undefined);
      setPhase("manual");
      setNotice("display_lost");
    }
    wasPresent.current = present;
  }, [present, entryId, phase]);

  const entryIdRef = useRef(entryId);
  entryIdRef.current = entryId;
  // Leaving the sales screen ends the entry on the display too.
  useEffect(
    () => () => {
      const id = entryIdRef.current;
      if (id !== null) withDisplay((c) => c.endSelfEntry(id), undefined);
    },
    [],
  );

  const open = () => {
    const id = randomId("self-entry-");
    setValues(EMPTY);
    setPhase("live");
    setNotice(null);
    setEntryId(id);
    withDisplay((c) => c.beginSelfEntry(id, country), undefined);
  };

  const editByHand = (patch: Partial<Values>) => {
    if (entryId !== null && phase === "live") withDisplay((c) => c.holdSelfEntry(entryId), undefined);
    if (phase === "live") setPhase("review");
    setValues((v) => ({ ...v, ...patch }));
  };

  const save = async () => {
    try {
      const customer = await apiJson<{ id: string; first_name: string | null; last_name: string | null; email: string | null }>(
        "/customers",
        {
          method: "POST",
          json: {
            first_name: values.firstName,
            last_name: values.lastName,
            email: values.email || null,
            phone: values.phone || null,
            marketing_opt_in: values.marketingOptIn,
          },
        },
      );
      if (customer) {
        ticketActions.setCustomer({
          id: customer.id,
          name: [customer.first_name, customer.last_name].filter(Boolean).join(" "),
          email: customer.email,
        });
      }
      close();
    } catch {
      setNotice("save_failed");
    }
  };

  if (entryId === null) {
    return (
      <Button onClick={open} disabled={!offered} data-testid="self-entry-open">
        {t("sales.self_entry_open")}
      </Button>
    );
  }
  return (
    <section className="pz-card" data-testid="self-entry-panel" data-phase={phase} data-entry-id={entryId}>
      <h3>{t("sales.self_entry_title")}</h3>
      {phase === "live" && <p className="pz-hint">{t("sales.self_entry_live")}</p>}
      {notice && (
        <Notice tone={notice === "save_failed" ? "error" : "information"} data-testid="self-entry-notice">
          <span data-value={notice}>{t(`sales.self_entry_${notice}`)}</span>
        </Notice>
      )}
      <div className="pz-row pz-wrap">
        <TextField label={t("sales.first_name")} value={values.firstName} onChange={(v) => editByHand({ firstName: v })} data-testid="self-entry-first-name" />
        <TextField label={t("sales.last_name")} value={values.lastName} onChange={(v) => editByHand({ lastName: v })} data-testid="self-entry-last-name" />
        <TextField label={t("sales.email")} value={values.email} onChange={(v) => editByHand({ email: v })} data-testid="self-entry-email" />
        <TextField label={t("sales.phone")} value={values.phone} onChange={(v) => editByHand({ phone: v })} data-testid="self-entry-phone" />
      </div>
      <p data-testid="self-entry-opt-in" data-value={String(values.marketingOptIn)}>
        {values.marketingOptIn ? t("sales.opt_in_yes") : t("sales.opt_in_no")}
      </p>
      <div className="pz-row">
        <Button variant="primary" onClick={() => void save()} disabled={phase === "live"} data-testid="self-entry-save">
          {t("sales.self_entry_save")}
        </Button>
        <Button onClick={close} data-testid="self-entry-close">
          {t("common.cancel")}
        </Button>
      </div>
    </section>
  );
}
