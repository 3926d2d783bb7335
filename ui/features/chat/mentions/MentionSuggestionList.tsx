import type { PointerEvent } from "react";
import { useI18n } from "../../../lib/i18n";
import type { MentionEditorSnapshot } from "./MentionEditor";
import type { MentionSuggestion } from "./suggestions";

/** The list's accessible name is the same in every language. */
const LIST_NAME = "Etiketleme önerileri";

export function mentionOptionId(listId: string, index: number): string {
  return `${listId}-option-${index}`;
}

function firstLetter(text: string): string {
  return (Array.from(text.trim())[0] ?? "?").toLocaleUpperCase();
}

function SuggestionBody({ item }: { item: MentionSuggestion }) {
  const { t } = useI18n();
  if (item.kind === "role") {
    return (
      <>
        <span className="mention-option-dot" style={{ background: item.colour }} aria-hidden="true" />
        <span className="mention-option-label">{item.label}</span>
        <span className="mention-option-secondary">{t("mentions.roleTypeLabel")}</span>
      </>
    );
  }
  const { member } = item;
  return (
    <>
      <span className="mention-option-avatar" aria-hidden="true">
        {member.avatarUrl ? <img src={member.avatarUrl} alt="" /> : firstLetter(item.label)}
        <span className={`mention-option-presence is-${member.status}`} />
      </span>
      <span className="mention-option-label" style={item.colour ? { color: item.colour } : undefined}>
        {item.label}
      </span>
      <span className="mention-option-secondary">@{member.username}</span>
    </>
  );
}

/** Members and roles offered for the "@" being typed; choosing one keeps focus in the text area. */
export function MentionSuggestionList(props: {
  id: string;
  state: MentionEditorSnapshot;
  onChoose: (item: MentionSuggestion) => void;
}) {
  const { t } = useI18n();
  const { state, onChoose } = props;
  if (!state.isOpen) return null;
  let index = 0;
  return (
    <div className="composer-popover mention-suggestions" role="listbox" id={props.id} aria-label={LIST_NAME}>
      {state.sections.map((section) => (
        <div className="composer-popover-section" role="group" key={section.kind} aria-label={sectionTitle(section.kind, t)}>
          <div className="composer-popover-title" aria-hidden="true">
            {sectionTitle(section.kind, t)}
          </div>
          {section.items.map((item) => {
            const at = index++;
            const active = at === state.activeIndex;
            return (
              <div
                key={`${item.kind}:${item.id}`}
                id={mentionOptionId(props.id, at)}
                role="option"
                aria-selected={active}
                className={`composer-option mention-option${active ? " is-active" : ""}`}
                onPointerDown={(event: PointerEvent) => {
                  // Keeps focus (and the caret) in the text area.
                  event.preventDefault();
                  onChoose(item);
                }}
              >
                <SuggestionBody item={item} />
              </div>
            );
          })}
        </div>
      ))}
    </div>
  );
}

function sectionTitle(kind: "users" | "roles", t: ReturnType<typeof useI18n>["t"]): string {
  return kind === "users" ? t("mentions.section.users") : t("mentions.section.roles");
}
