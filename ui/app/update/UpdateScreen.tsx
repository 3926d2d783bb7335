import { useI18n, type TextKey, type TextParams } from "../../lib/i18n";
import { BrandMark } from "../../lib/ui/BrandMark";
import type { StartupUpdate } from "./useStartupUpdate";
import type { UpdateDetail } from "./startupUpdate";
import "./UpdateScreen.css";

const detailText = (t: (key: TextKey, params?: TextParams) => string, detail: UpdateDetail) =>
  "text" in detail ? detail.text : t(detail.key, detail.params);

/** Holds the app back while the start-up check, download and installation run. */
export function UpdateScreen({ update }: { update: StartupUpdate }) {
  const { t } = useI18n();
  const translateAny = t as (key: TextKey, params?: TextParams) => string;
  const { phase, version, detail, progress } = update.state;
  const percent = progress === null ? null : Math.round(Math.min(1, Math.max(0, progress)) * 100);

  const title =
    phase === "checking"
      ? t("app.updater.prepareTitle")
      : phase === "error"
        ? t("app.updater.errorTitle")
        : t("app.updater.installingTitle") + (version ? ` · v${version}` : "");
  const meta =
    phase === "checking"
      ? t("app.updater.metaChecking")
      : phase === "error"
        ? t("app.updater.metaError")
        : percent === null
          ? t("app.updater.metaPreparing")
          : t("app.updater.metaProgress", { value: percent });

  return (
    <section className="startup-update-screen" aria-labelledby="startup-update-title">
      <div className="startup-update-card">
        <BrandMark size={44} />
        <h1 id="startup-update-title">{title}</h1>
        <p className="startup-update-detail">{detailText(translateAny, detail)}</p>
        <div
          className={percent === null ? "startup-update-progress is-indeterminate" : "startup-update-progress"}
          role="progressbar"
          aria-label={title}
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={percent ?? undefined}
        >
          <span style={percent === null ? undefined : { width: `${Math.max(8, percent)}%` }} />
        </div>
        <p className="startup-update-meta">{meta}</p>
        {(phase === "checking" || phase === "error") && (
          <div className="startup-update-actions">
            {phase === "error" && (
              <button type="button" className="button is-primary" onClick={update.retry}>
                {t("common.retry")}
              </button>
            )}
            <button type="button" className="button is-quiet" onClick={update.skip}>
              {t("app.updater.skip")}
            </button>
          </div>
        )}
      </div>
    </section>
  );
}
