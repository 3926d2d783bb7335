import { useI18n, type TextKey } from "../../lib/i18n";

const FEATURES: { number: string; title: TextKey; body: TextKey }[] = [
  { number: "01", title: "login.hero.feature.security.title", body: "login.hero.feature.security.body" },
  { number: "02", title: "login.hero.feature.chat.title", body: "login.hero.feature.chat.body" },
  { number: "03", title: "login.hero.feature.voice.title", body: "login.hero.feature.voice.body" },
];

export function SignInHero() {
  const { t } = useI18n();
  return (
    <section className="sign-in-hero" aria-labelledby="sign-in-product">
      <div className="sign-in-brand" aria-hidden="true">
        <svg viewBox="0 0 32 32" width="40" height="40">
          <circle cx="16" cy="16" r="13" fill="none" stroke="currentColor" strokeWidth="3" />
          <path d="M21 21 L27 27" stroke="currentColor" strokeWidth="3" strokeLinecap="round" />
        </svg>
      </div>
      <p className="sign-in-product-line">{t("login.hero.product")}</p>
      <h1 id="sign-in-product">Quorvel</h1>
      <p className="sign-in-hero-title">{t("login.hero.title")}</p>
      <p className="sign-in-hero-body">{t("login.hero.body")}</p>
      <ol className="sign-in-features">
        {FEATURES.map((feature) => (
          <li key={feature.number}>
            <span className="sign-in-feature-number">{feature.number}</span>
            <strong>{t(feature.title)}</strong>
            <span>{t(feature.body)}</span>
          </li>
        ))}
      </ol>
    </section>
  );
}
