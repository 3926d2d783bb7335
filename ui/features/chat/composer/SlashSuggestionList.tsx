import type { PointerEvent } from "react";
import { useI18n } from "../../../lib/i18n";
import type { ServerCommand } from "../../../lib/records";
import { commandSyntax } from "./slashCommands";

import { slashOptionId } from "./slashOptionId";

export { slashOptionId };

/** The bot commands matching the "/" word being typed; choosing one keeps focus in the text area. */
export function SlashSuggestionList(props: {
  id: string;
  items: readonly ServerCommand[];
  activeIndex: number;
  onChoose: (command: ServerCommand) => void;
}) {
  const { t } = useI18n();
  if (props.items.length === 0) return null;
  return (
    <div className="composer-popover slash-suggestions" role="listbox" id={props.id} aria-label={t("chat.slashSuggestions.aria")}>
      <div className="composer-popover-title" aria-hidden="true">
        {t("chat.slashSuggestions.title")}
      </div>
      {props.items.map((command, index) => {
        const active = index === props.activeIndex;
        return (
          <div
            key={command.id}
            id={slashOptionId(props.id, index)}
            role="option"
            aria-selected={active}
            className={`composer-option slash-option${active ? " is-active" : ""}`}
            onPointerDown={(event: PointerEvent) => {
              event.preventDefault();
              props.onChoose(command);
            }}
          >
            <span className="slash-option-avatar" aria-hidden="true">
              {command.botAvatarUrl ? (
                <img src={command.botAvatarUrl} alt="" />
              ) : (
                (Array.from(command.name)[0] ?? "/").toLocaleUpperCase()
              )}
            </span>
            <span className="slash-option-main">
              <span className="slash-option-head">
                <span className="slash-option-name">/{command.name}</span>
                <span className="slash-option-bot">{command.botDisplayName}</span>
              </span>
              <span className="slash-option-syntax">{commandSyntax(command)}</span>
              {command.description ? <span className="slash-option-description">{command.description}</span> : null}
            </span>
          </div>
        );
      })}
    </div>
  );
}

/** The chosen command's bot, syntax and description, above the text area. */
export function CommandBar(props: { command: ServerCommand }) {
  const { command } = props;
  return (
    <div className="composer-bar composer-command">
      <span className="composer-bar-icon" aria-hidden="true">
        /
      </span>
      <span className="composer-command-bot">{command.botDisplayName}</span>
      <code className="composer-command-syntax">{commandSyntax(command)}</code>
      {command.description ? <span className="composer-command-description">{command.description}</span> : null}
    </div>
  );
}
