import { useMemo, useState } from "react";
import { conversationApi, describeApiError } from "../../lib/api";
import { compareText, useI18n } from "../../lib/i18n";
import type { ConversationSummary, Friend } from "../../lib/records";
import { useConversationStore } from "../../lib/stores/useConversationStore";
import { useFriendsStore } from "../../lib/stores/useFriendsStore";
import { toast } from "../../lib/stores/useToastStore";
import { useVoiceStore } from "../../lib/stores/useVoiceStore";
import { useWorkspaceStore } from "../../lib/stores/useWorkspaceStore";
import { Dialog } from "../../lib/ui/Dialog";
import { PersonAvatar } from "../../lib/ui/PersonAvatar";
import { SharedServerLine } from "./ConversationInbox";
import "./conversations.css";

const NAME_LIMIT = 64;

type PickerMode = "create" | "directToGroup" | "addToGroup";

interface PickerProps {
  mode: PickerMode;
  /** The conversation people are added to (not for "create"). */
  conversation?: ConversationSummary;
  /** Defaults to every friend. */
  candidates?: Friend[];
  onClose: () => void;
}

function showConversation(summary: ConversationSummary): void {
  useConversationStore.getState().upsertConversationSummary(summary);
  useVoiceStore.getState().setActiveScreenShare(null);
  const workspace = useWorkspaceStore.getState();
  workspace.setActiveWorkspace("friends");
  workspace.setSelectedConversationId(summary.id);
}

/** Choosing friends for a new group or for an existing conversation. */
export function GroupPickerDialog({ mode, conversation, candidates, onClose }: PickerProps) {
  const { t } = useI18n();
  const friends = useFriendsStore((s) => s.friends);
  const people = useMemo(
    () => (candidates ?? friends).slice().sort((a, b) => compareText(a.displayName, b.displayName)),
    [candidates, friends],
  );
  const [chosen, setChosen] = useState<string[]>([]);
  const [name, setName] = useState(mode === "addToGroup" ? (conversation?.name ?? "") : "");
  const [saving, setSaving] = useState(false);

  const wording =
    mode === "create"
      ? { title: t("app.page.groupModal.title"), body: t("app.page.groupModal.description"), confirm: t("app.page.groupModal.confirm") }
      : mode === "directToGroup"
        ? {
            title: t("social.conversationCenter.modal.directToGroupTitle"),
            body: t("social.conversationCenter.modal.directToGroupDescription"),
            confirm: t("social.conversationCenter.modal.directToGroupConfirm"),
          }
        : {
            title: t("social.conversationCenter.modal.groupAddMembersTitle"),
            body: t("social.conversationCenter.modal.groupAddMembersDescription"),
            confirm: t("social.conversationCenter.modal.groupAddMembersConfirm"),
          };

  const toggle = (userId: string) =>
    setChosen((old) => (old.includes(userId) ? old.filter((id) => id !== userId) : [...old, userId]));

  const submit = async () => {
    if (chosen.length === 0 || saving) return;
    setSaving(true);
    const trimmed = name.trim();
    try {
      if (mode === "create") {
        const summary = await conversationApi.createGroupConversation({ memberUserIds: chosen, name: trimmed || undefined });
        showConversation(summary);
        onClose();
        toast.success(t("app.page.groupCreated"));
      } else if (conversation) {
        const summary = await conversationApi.addMembers(conversation.id, { userIds: chosen, name: trimmed || undefined });
        showConversation(summary);
        onClose();
        toast.success(
          mode === "directToGroup" ? t("social.conversationCenter.directUpgradedToGroup") : t("social.conversationCenter.membersAdded"),
        );
      }
    } catch (error) {
      toast.error(describeApiError(error, mode === "create" ? "social.groupCreateFailed" : "social.addMembersFailed"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog title={wording.title} kicker={t("social.groupPicker.kicker")} body={wording.body} onClose={onClose} busy={saving} className="group-picker">
      <label className="group-picker-name">
        <span className="kicker">{t("social.groupPicker.nameTitle")}</span>
        <input
          value={name}
          maxLength={NAME_LIMIT}
          placeholder={t("social.groupPicker.namePlaceholder")}
          onChange={(event) => setName(event.target.value)}
        />
      </label>
      <p className="chip group-picker-count">{t("social.groupPicker.selectedCount", { count: chosen.length })}</p>
      {people.length === 0 ? (
        <p className="muted">{t("social.groupPicker.empty")}</p>
      ) : (
        <ul className="group-picker-list">
          {people.map((friend) => (
            <li key={friend.userId}>
              <label className="group-picker-person">
                <PersonAvatar name={friend.displayName} avatarUrl={friend.avatarUrl} size={30} />
                <span className="group-picker-text">
                  <strong>{friend.displayName}</strong>
                  <span className="muted">@{friend.username}</span>
                  <SharedServerLine userId={friend.userId} />
                </span>
                <input type="checkbox" checked={chosen.includes(friend.userId)} onChange={() => toggle(friend.userId)} />
              </label>
            </li>
          ))}
        </ul>
      )}
      <div className="modal-actions">
        <button type="button" className="button" disabled={saving} onClick={onClose}>
          {t("common.cancel")}
        </button>
        <button type="button" className="button is-primary" disabled={saving || chosen.length === 0} onClick={() => void submit()}>
          {saving ? t("social.groupPicker.saving") : wording.confirm}
        </button>
      </div>
    </Dialog>
  );
}

export function RenameGroupDialog({ conversation, onClose }: { conversation: ConversationSummary; onClose: () => void }) {
  const { t } = useI18n();
  const [name, setName] = useState(conversation.name ?? "");
  const [saving, setSaving] = useState(false);
  const trimmed = name.trim();

  const submit = async () => {
    if (trimmed === "" || saving) return;
    setSaving(true);
    try {
      const summary = await conversationApi.updateConversation(conversation.id, { name: trimmed });
      useConversationStore.getState().upsertConversationSummary(summary);
      onClose();
      toast.success(t("social.conversationCenter.groupRenamed"));
    } catch (error) {
      toast.error(describeApiError(error, "social.groupRenameFailed"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog title={t("social.rename.title")} kicker={t("social.rename.kicker")} body={t("social.rename.body")} onClose={onClose} busy={saving}>
      <form
        onSubmit={(event) => {
          event.preventDefault();
          void submit();
        }}
      >
        <label className="group-picker-name">
          <span className="kicker">{t("social.rename.headingKicker")}</span>
          <strong>{t("social.rename.heading")}</strong>
          <input
            value={name}
            maxLength={NAME_LIMIT}
            placeholder={t("social.rename.placeholder")}
            data-autofocus
            onChange={(event) => setName(event.target.value)}
          />
        </label>
        <div className="modal-actions">
          <button type="button" className="button" disabled={saving} onClick={onClose}>
            {t("common.cancel")}
          </button>
          <button type="submit" className="button is-primary" disabled={saving || trimmed === ""}>
            {saving ? t("social.rename.saving") : t("social.rename.submit")}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
