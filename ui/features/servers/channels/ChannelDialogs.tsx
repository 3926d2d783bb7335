import { useState, type FormEvent } from "react";
import { describeApiError } from "../../../lib/api/errors";
import { serverApi } from "../../../lib/api/serverApi";
import { useI18n } from "../../../lib/i18n";
import type { Channel, ChannelCategory, ChannelType } from "../../../lib/records";
import { Dialog, DialogFooter } from "../../../lib/ui/Dialog";
import { reloadServer } from "../snapshot/reload";
import type { DropTarget } from "./channelLayout";
import { placeCreated } from "./layoutActions";

const MAX_TOPIC = 120;

export type Surface = { kind: "channel"; channel: Channel } | { kind: "category"; category: ChannelCategory };

export const surfaceName = (surface: Surface) => (surface.kind === "channel" ? surface.channel.name : surface.category.name);

/** An empty description is sent as none. */
const topicValue = (text: string) => (text.trim() === "" ? null : text.trim());

function TopicField({ value, onChange }: { value: string; onChange: (value: string) => void }) {
  const { t } = useI18n();
  return (
    <label className="field">
      <span>{t("channelSidebar.modal.topicLabel")}</span>
      <textarea value={value} maxLength={MAX_TOPIC} rows={2} placeholder={t("channelSidebar.modal.topicPlaceholder")} onChange={(event) => onChange(event.target.value)} />
      <small className="muted field-counter">
        {value.trim().length}/{MAX_TOPIC}
      </small>
    </label>
  );
}

export interface CreateRequest {
  kind: "channel" | "category";
  target: DropTarget;
  /** The category the new channel goes into, for the dialog's text. */
  categoryName: string | null;
}

export function CreateDialog({ serverId, request, onClose }: { serverId: string; request: CreateRequest; onClose: () => void }) {
  const { t } = useI18n();
  const [name, setName] = useState("");
  const [type, setType] = useState<ChannelType>("text");
  const [topic, setTopic] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const isChannel = request.kind === "channel";

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || name.trim() === "") return;
    setBusy(true);
    setError("");
    try {
      if (isChannel) {
        const categoryId = request.target.scope === "category" ? request.target.categoryId : null;
        const created = await serverApi.createChannel(serverId, { name: name.trim(), topic: topicValue(topic), type, categoryId });
        onClose();
        await placeCreated(serverId, created, "channel", request.target);
      } else {
        const created = await serverApi.createCategory(serverId, name.trim());
        onClose();
        await placeCreated(serverId, created, "category", request.target);
      }
    } catch (failure) {
      setBusy(false);
      setError(describeApiError(failure, isChannel ? "channelSidebar.createChannelFailed" : "channelSidebar.createCategoryFailed"));
    }
  };

  const body = !isChannel
    ? t("channelSidebar.modal.createCategoryBody")
    : request.categoryName !== null
      ? t("channelSidebar.modal.createChannelInCategoryBody", { name: request.categoryName })
      : t("channelSidebar.modal.createChannelBody");
  return (
    <Dialog
      kicker={t(isChannel ? "channelSidebar.modal.channelKicker" : "channelSidebar.modal.categoryKicker")}
      title={t(isChannel ? "channelSidebar.modal.createChannelTitle" : "channelSidebar.modal.createCategoryTitle")}
      body={body}
      onClose={onClose}
      busy={busy}
    >
      <form className="dialog-form" onSubmit={(event) => void submit(event)}>
        <label className="field">
          <span>{t("channelSidebar.modal.nameLabel")}</span>
          <input
            value={name}
            maxLength={100}
            placeholder={t(isChannel ? "channelSidebar.modal.channelNamePlaceholder" : "channelSidebar.modal.categoryNamePlaceholder")}
            onChange={(event) => setName(event.target.value)}
          />
        </label>
        {isChannel && (
          <>
            <label className="field">
              <span>{t("channelSidebar.modal.typeLabel")}</span>
              <select value={type} onChange={(event) => setType(event.target.value as ChannelType)}>
                <option value="text">{t("channelSidebar.modal.typeText")}</option>
                <option value="voice">{t("channelSidebar.modal.typeVoice")}</option>
              </select>
            </label>
            <TopicField value={topic} onChange={setTopic} />
          </>
        )}
        <DialogFooter error={error} busy={busy} onCancel={onClose}>
          <button type="submit" className="button is-primary" disabled={busy || name.trim() === ""}>
            {busy ? t("common.creating") : t("common.create")}
          </button>
        </DialogFooter>
      </form>
    </Dialog>
  );
}

export function EditDialog({ serverId, surface, onClose }: { serverId: string; surface: Surface; onClose: () => void }) {
  const { t } = useI18n();
  const isChannel = surface.kind === "channel";
  const [name, setName] = useState(surfaceName(surface));
  const [topic, setTopic] = useState(surface.kind === "channel" ? (surface.channel.topic ?? "") : "");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || name.trim() === "") return;
    setBusy(true);
    setError("");
    try {
      if (surface.kind === "channel") {
        await serverApi.updateChannel(serverId, surface.channel.id, { name: name.trim(), topic: topicValue(topic) });
      } else {
        await serverApi.updateCategory(serverId, surface.category.id, { name: name.trim() });
      }
      await reloadServer(serverId);
      onClose();
    } catch (failure) {
      setError(describeApiError(failure, isChannel ? "channelSidebar.updateChannelFailed" : "channelSidebar.updateCategoryFailed"));
      setBusy(false);
    }
  };

  return (
    <Dialog
      kicker={t(isChannel ? "channelSidebar.modal.channelKicker" : "channelSidebar.modal.categoryKicker")}
      title={surfaceName(surface)}
      body={t(isChannel ? "channelSidebar.modal.editBodyChannel" : "channelSidebar.modal.editBodyCategory")}
      onClose={onClose}
      busy={busy}
    >
      <form className="dialog-form" onSubmit={(event) => void submit(event)}>
        <label className="field">
          <span>{t("channelSidebar.modal.nameLabel")}</span>
          <input value={name} maxLength={100} onChange={(event) => setName(event.target.value)} />
        </label>
        {isChannel && <TopicField value={topic} onChange={setTopic} />}
        <DialogFooter error={error} busy={busy} onCancel={onClose}>
          <button type="submit" className="button is-primary" disabled={busy || name.trim() === ""}>
            {busy ? t("common.processing") : t("common.save")}
          </button>
        </DialogFooter>
      </form>
    </Dialog>
  );
}

export function DeleteDialog({ serverId, surface, onClose }: { serverId: string; surface: Surface; onClose: () => void }) {
  const { t } = useI18n();
  const isChannel = surface.kind === "channel";
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");

  const confirm = async () => {
    setBusy(true);
    setError("");
    try {
      if (surface.kind === "channel") await serverApi.deleteChannel(serverId, surface.channel.id);
      else await serverApi.deleteCategory(serverId, surface.category.id);
      await reloadServer(serverId);
      onClose();
    } catch (failure) {
      setError(describeApiError(failure, isChannel ? "channelSidebar.deleteChannelFailed" : "channelSidebar.deleteCategoryFailed"));
      setBusy(false);
    }
  };

  return (
    <Dialog
      kicker={t(isChannel ? "channelSidebar.modal.channelKicker" : "channelSidebar.modal.categoryKicker")}
      title={t("channelSidebar.modal.deleteTitle")}
      body={t("channelSidebar.modal.noUndo")}
      onClose={onClose}
      busy={busy}
    >
      <div className="detail-card">
        <strong>{surfaceName(surface)}</strong>
        <span className="muted">{t(isChannel ? "channelSidebar.modal.deleteBodyChannel" : "channelSidebar.modal.deleteBodyCategory")}</span>
      </div>
      <DialogFooter error={error} busy={busy} onCancel={onClose}>
        <button type="button" className="button is-danger" onClick={() => void confirm()} disabled={busy}>
          {busy ? t("common.deleting") : t("common.delete")}
        </button>
      </DialogFooter>
    </Dialog>
  );
}
