import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../../components/Button";
import { Notice } from "../../components/Notice";
import { TextField } from "../../components/TextField";
import { signIn, type SignInResult } from "./session";

type Failure = Extract<SignInResult, { ok: false }>["reason"];

// The e-mail and password form, shared by the sign-in screen and the
// "session ended" dialog.
export function SignInForm({ initialEmail = "" }: { initialEmail?: string }) {
  const { t } = useTranslation();
  const [email, setEmail] = useState(initialEmail);
  const [password, setPassword] = useState("");
  const [pending, setPending] = useState(false);
  const [failure, setFailure] = useState<Failure | null>(null);

  const submit = async (e?: FormEvent) => {
    e?.preventDefault();
    if (pending) return;
    setPending(true);
    setFailure(null);
    const result = await signIn(email, password);
    setPending(false);
    if (!result.ok) {
      setFailure(result.reason);
      if (result.reason === "credentials") setPassword("");
    }
  };

  return (
    <form className="pz-sign-in-form" onSubmit={submit} data-testid="sign-in-form" noValidate>
      <TextField
        label={t("signIn.email_label")}
        value={email}
        onChange={setEmail}
        inputMode="email"
        autoComplete="username"
        data-testid="sign-in-email"
      />
      <TextField
        label={t("signIn.password_label")}
        value={password}
        onChange={setPassword}
        type="password"
        autoComplete="current-password"
        data-testid="sign-in-password"
      />
      {failure && (
        <Notice tone="error" data-testid="sign-in-error">
          {t(`signIn.error_${failure}`)}
        </Notice>
      )}
      <Button variant="primary" type="submit" disabled={pending} data-testid="sign-in-submit">
        {pending ? t("signIn.submitting") : failure === "unreachable" ? t("signIn.retry") : t("signIn.submit")}
      </Button>
    </form>
  );
}
