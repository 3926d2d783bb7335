import { useState, type FormEvent } from "react";
import { describeApiError } from "../../../lib/api/errors";
import { inviteApi } from "../../../lib/api/userApi";
import { serverApi } from "../../../lib/api/serverApi";
import { useI18n } from "../../../lib/i18n";
import type { Server } from "../../../lib/records";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { parseInviteCode } from "../invites/inviteCode";
import { useServersUi } from "../serversUi";
import { Dialog, DialogFooter } from "../../../lib/ui/Dialog";

const MAX_NAME = 100;
type Tab = "create" | "join";

/** Creates a server or joins one by invite; the result is added to the dock, not opened. */
export function CreateOrJoinServerDialog() {
  const { t } = useI18n();
  const open = useServersUi((s) => s.createOrJoinOpen);
  const close = useServersUi((s) => s.closeCreateOrJoin);
  const [tab, setTab] = useState<Tab>("create");
  const [name, setName] = useState("");
  const [code, setCode] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");

  if (!open) return null;

  const dismiss = () => {
    setTab("create");
    setName("");
    setCode("");
    setError("");
    close();
  };

  const added = (server: Server) => {
    const store = useServerStore.getState();
    if (store.servers.some((s) => s.id === server.id)) store.updateServer(server);
    else store.addServer(server);
    dismiss();
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    setError("");
    if (tab === "create") {
      const trimmed = name.trim();
      if (trimmed === "") return;
      setBusy(true);
      try {
        added(await serverApi.create(trimmed));
      } catch (failure) {
        setError(describeApiError(failure, "createServer.error.generic"));
      } finally {
        setBusy(false);
      }
      return;
    }
    const parsed = parseInviteCode(code);
    if (parsed === "") return;
    setBusy(true);
    try {
      added(await inviteApi.join(parsed));
    } catch (failure) {
      setError(describeApiError(failure, "createServer.error.invalidInvite"));
    } finally {
      setBusy(false);
    }
  };

  const creating = tab === "create";
  return (
    <Dialog
      kicker={t(creating ? "createServer.modal.createKicker" : "createServer.modal.joinKicker")}
      title={t(creating ? "createServer.modal.createTitle" : "createServer.modal.joinTitle")}
      body={t(creating ? "createServer.modal.createBody" : "createServer.modal.joinBody")}
      onClose={dismiss}
      busy={busy}
      className="create-server-dialog"
    >
      <div className="segmented" role="tablist">
        {(["create", "join"] as const).map((value) => (
          <button
            key={value}
            type="button"
            role="tab"
            aria-selected={tab === value}
            className={tab === value ? "segment is-active" : "segment"}
            disabled={busy}
            onClick={() => {
              setTab(value);
              setError("");
            }}
          >
            {t(value === "create" ? "createServer.modal.tabCreate" : "createServer.modal.tabJoin")}
          </button>
        ))}
      </div>
      <form className="dialog-form" onSubmit={(event) => void submit(event)}>
        {creating ? (
          <label className="field">
            <span>{t("createServer.modal.nameLabel")}</span>
            <input
              value={name}
              maxLength={MAX_NAME}
              placeholder={t("createServer.modal.namePlaceholder")}
              onChange={(event) => setName(event.target.value)}
              autoFocus
            />
          </label>
        ) : (
          <label className="field">
            <span>{t("createServer.modal.joinCodeLabel")}</span>
            <input
              value={code}
              placeholder={t("createServer.modal.joinCodePlaceholder")}
              onChange={(event) => setCode(event.target.value)}
              autoFocus
            />
          </label>
        )}
        <DialogFooter error={error} busy={busy} onCancel={dismiss}>
          <button
            type="submit"
            className="button is-primary"
            disabled={busy || (creating ? name.trim() === "" : parseInviteCode(code) === "")}
          >
            {creating
              ? busy
                ? t("common.creating")
                : t("createServer.modal.createSubmit")
              : busy
                ? t("createServer.modal.validating")
                : t("createServer.modal.joinSubmit")}
          </button>
        </DialogFooter>
      </form>
    </Dialog>
  );
}
