import type { FormEvent, InputHTMLAttributes, ReactNode } from "react";
import { appVersion } from "../../lib/appVersion";
import { useI18n } from "../../lib/i18n";
import { LegalAgreements } from "./LegalAgreements";
import { lazyView } from "../../lib/ui/lazyView";
import { SignInHero } from "./SignInHero";
import { DISPLAY_NAME_MAX, PASSWORD_MIN, USERNAME_MAX, USERNAME_MIN, USERNAME_PATTERN, requiredDocuments } from "./signInForm";
import { useSignInForm, type TextField } from "./useSignInForm";
import "./signIn.css";

const LegalDocumentModal = lazyView(() => import("./LegalDocumentModal").then((m) => m.LegalDocumentModal), { frame: "dialog" });

interface SignInFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "name" | "value" | "onChange"> {
  label: string;
  name: TextField;
  value: string;
  onValue: (field: TextField, value: string) => void;
  /** Shown under the input (a hint the input names with aria-describedby). */
  children?: ReactNode;
}

function SignInField({ label, name, value, onValue, children, ...input }: SignInFieldProps) {
  return (
    <label className="sign-in-field">
      <span>{label}</span>
      <input name={name} value={value} onChange={(e) => onValue(name, e.target.value)} {...input} />
      {children}
    </label>
  );
}

export function SignInView() {
  const { t } = useI18n();
  const { state, setField, toggleMode, tickAgreement, openDocument, submit } = useSignInForm();
  const register = state.isRegisterMode;
  const shownDocument = state.legalDocuments.find((doc) => doc.slug === state.openDocumentSlug) ?? null;

  const onSubmit = (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    void submit();
  };

  return (
    <main className="sign-in" aria-label="Quorvel">
      <SignInHero />
      <section className="sign-in-card" aria-labelledby="sign-in-title">
        <div className="sign-in-card-top">
          <span className="sign-in-pill">{t(register ? "login.mode.register" : "login.mode.welcomeBack")}</span>
          <span className="sign-in-version">v{appVersion}</span>
        </div>
        <h2 id="sign-in-title">{t(register ? "login.title.register" : "login.title.login")}</h2>
        <p className="sign-in-subtitle">{t(register ? "login.subtitle.register" : "login.subtitle.login")}</p>

        <form className="sign-in-form" onSubmit={onSubmit}>
          {register ? (
            <>
              <SignInField
                label={t("login.field.username")}
                name="username"
                value={state.username}
                onValue={setField}
                placeholder={t("login.placeholder.username")}
                title={t("login.usernameHint")}
                required
                minLength={USERNAME_MIN}
                maxLength={USERNAME_MAX}
                pattern={USERNAME_PATTERN}
                autoComplete="username"
                autoCapitalize="none"
                autoCorrect="off"
                spellCheck={false}
                aria-describedby="sign-in-username-hint"
              >
                <small id="sign-in-username-hint">{t("login.usernameHint")}</small>
              </SignInField>
              <SignInField
                label={t("login.field.displayName")}
                name="displayName"
                value={state.displayName}
                onValue={setField}
                placeholder={t("login.placeholder.displayName")}
                maxLength={DISPLAY_NAME_MAX}
                autoComplete="nickname"
              />
              <SignInField
                label={t("login.field.email")}
                name="email"
                type="email"
                value={state.email}
                onValue={setField}
                placeholder={t("login.placeholder.email")}
                required
                autoComplete="email"
              />
            </>
          ) : (
            <SignInField
              label={t("login.field.identifier")}
              name="identifier"
              value={state.identifier}
              onValue={setField}
              placeholder={t("login.placeholder.identifier")}
              required
              autoComplete="username"
              autoCapitalize="none"
              spellCheck={false}
            />
          )}
          <SignInField
            label={t("login.field.password")}
            name="password"
            type="password"
            value={state.password}
            onValue={setField}
            placeholder={t(register ? "login.placeholder.passwordRegister" : "login.placeholder.passwordLogin")}
            required
            minLength={PASSWORD_MIN}
            autoComplete={register ? "new-password" : "current-password"}
          />

          {register && (
            <LegalAgreements
              documents={requiredDocuments(state.legalDocuments)}
              loading={state.legalLoading}
              error={state.legalError}
              acceptedVersions={state.acceptedVersions}
              onTick={tickAgreement}
              onOpen={openDocument}
            />
          )}

          {state.formError && (
            <p className="sign-in-error" role="alert">
              {state.formError}
            </p>
          )}
          <button type="submit" className="sign-in-submit" disabled={state.submitting}>
            {t(state.submitting ? "login.submit.loading" : register ? "login.submit.register" : "login.submit.login")}
          </button>
        </form>

        <p className="sign-in-switch">
          {t(register ? "login.switch.loginPrefix" : "login.switch.registerPrefix")}
          <button type="button" className="sign-in-link" onClick={toggleMode}>
            {t(register ? "login.switch.loginAction" : "login.switch.registerAction")}
          </button>
        </p>
      </section>
      {register && shownDocument && <LegalDocumentModal document={shownDocument} onClose={() => openDocument(null)} />}
    </main>
  );
}
