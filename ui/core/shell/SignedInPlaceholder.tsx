import { useState, type ChangeEvent } from "react";
import { describeApiError } from "../api/errors";
import { userApi } from "../api/userApi";
import { useI18n } from "../i18n";
import { PRESENCE_STATUSES, isPresenceStatus, presenceForDisplay } from "../records";
import { useAuthStore } from "../stores/useAuthStore";

// Stands in for the workspace until the app shell lands: who is signed in, their
// presence (a real request through the session) and sign-out.
export function SignedInPlaceholder() {
  const { t } = useI18n();
  const user = useAuthStore((s) => s.user);
  const updateUser = useAuthStore((s) => s.updateUser);
  const logout = useAuthStore((s) => s.logout);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const name = user?.displayName || user?.username || "";

  const changeStatus = async (event: ChangeEvent<HTMLSelectElement>) => {
    const status = event.target.value;
    if (!isPresenceStatus(status)) return;
    setBusy(true);
    setError("");
    try {
      const updated = await userApi.updateMe({ status });
      updateUser({ status: isPresenceStatus(updated?.status) ? updated.status : status });
    } catch (failure) {
      setError(describeApiError(failure, "presence.error.updateFailed"));
    } finally {
      setBusy(false);
    }
  };

  return (
    <main className="app-root" aria-label="Quorvel">
      <section className="signed-in" aria-labelledby="signed-in-name">
        <h1 id="signed-in-name">{name}</h1>
        <p>@{user?.username}</p>
        <select
          aria-label="Durum değiştir"
          value={presenceForDisplay(user?.status)}
          onChange={(event) => void changeStatus(event)}
          disabled={busy}
        >
          {PRESENCE_STATUSES.map((status) => (
            <option key={status} value={status}>
              {t(`presence.${status}`)}
            </option>
          ))}
        </select>
        {error && <p role="alert">{error}</p>}
        <button
          type="button"
          disabled={busy}
          onClick={() => {
            setBusy(true);
            void logout().finally(() => setBusy(false));
          }}
        >
          Çıkış yap
        </button>
      </section>
    </main>
  );
}
