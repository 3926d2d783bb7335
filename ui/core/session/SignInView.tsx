import type { FormEvent } from "react";
import { appVersion } from "../appVersion";
import { useI18n } from "../i18n";
import { LegalAgreements } from "./LegalAgreements";
import { LegalDocumentModal } from "./LegalDocumentModal";
import { SignInHero } from "./SignInHero";
import { DISPLAY_NAME_MAX, PASSWORD_MIN, USERNAME_MAX, USERNAME_MIN, USERNAME_PATTERN, requiredDocuments } from "./signInForm";
import { useSignInForm } from "./useSignInForm";
import "./signIn.css";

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
              <label className="sign-in-field">
                <span>{t("login.field.username")}</span>
                <input
                  name="username"
                  value={state.username}
                  onChange={(e) => setField("username", e.target.value)}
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
                />
                <small id="sign-in-username-hint">{t("login.usernameHint")}</small>
              </label>
              <label className="sign-in-field">
                <span>{t("login.field.displayName")}</span>
                <input
                  name="displayName"
                  value={state.displayName}
                  onChange={(e) => setField("displayName", e.target.value)}
                  placeholder={t("login.placeholder.displayName")}
                  maxLength={DISPLAY_NAME_MAX}
                  autoComplete="nickname"
                />
              </label>
              <label className="sign-in-field">
                <span>{t("login.field.email")}</span>
                <input
                  name="email"
                  type="email"
                  value={state.email}
                  onChange={(e) => setField("email", e.target.value)}
                  placeholder={t("login.placeholder.email")}
                  required
                  autoComplete="email"
                />
              </label>
            </>
          ) : (
            <label className="sign-in-field">
              <span>{t("login.field.identifier")}</span>
              <input
                name="identifier"
                value={state.identifier}
                onChange={(e) => setField("identifier", e.target.value)}
                placeholder={t("login.placeholder.identifier")}
                required
                autoComplete="username"
                autoCapitalize="none"
                spellCheck={false}
              />
            </label>
          )}
          <label className="sign-in-field">
            <span>{t("login.field.password")}</span>
            <input
              name="password"
              type="password"
              value={state.password}
              onChange={(e) => setField("password", e.target.value)}
              placeholder={t(register ? "login.placeholder.passwordRegister" : "login.placeholder.passwordLogin")}
              required
              minLength={PASSWORD_MIN}
              autoComplete={register ? "new-password" : "current-password"}
            />
          </label>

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
