import { memo, useMemo, type CSSProperties, type MouseEvent } from "react";
import type { Translate } from "../../../lib/i18n";
import { useServerStore } from "../../../lib/stores/useServerStore";
import { useUserPopoutStore } from "../../../lib/stores/useUserPopoutStore";
import { memberColour, memberLabel, splitMentionTokens } from "../mentions/tokens";
import { anchorOf } from "./viewHelpers";
import { InlineLink, splitLinks } from "../../../lib/ui/messages";

type Piece =
  | { kind: "text"; text: string }
  | { kind: "link"; text: string; url: string }
  | { kind: "user"; id: string }
  | { kind: "role"; id: string };

/** Mentions first, then links inside the text between them. */
export function contentPieces(content: string): Piece[] {
  const out: Piece[] = [];
  for (const piece of splitMentionTokens(content)) {
    if (piece.kind === "text") out.push(...splitLinks(piece.text));
    else out.push({ kind: piece.kind, id: piece.id });
  }
  return out;
}

/** Role colours come from the service; only plain hex colours reach a style. */
export function pillStyle(colour: string | null | undefined): CSSProperties | undefined {
  if (!colour || !/^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i.test(colour)) return undefined;
  return { "--mention-colour": colour } as CSSProperties;
}

/**
 * Each pill looks up only its own label and colour, so a member list that changes (presence,
 * a new member) redraws the pills whose text changed, never the rows around them.
 */
function useUserMention(serverId: string | null, userId: string) {
  const label = useServerStore((s) => (serverId ? memberLabel(s.members[serverId] ?? [], userId) : null));
  const colour = useServerStore((s) => {
    if (!serverId) return null;
    const member = s.members[serverId]?.find((m) => m.userId === userId);
    return member ? memberColour(member, s.roles[serverId] ?? []) : null;
  });
  return { label, colour };
}

function UserMention({ serverId, userId, t }: { serverId: string | null; userId: string; t: Translate }) {
  const { label, colour } = useUserMention(serverId, userId);
  const text = `@${label ?? t("mentions.labelFallback")}`;
  const style = pillStyle(colour);
  if (!serverId) {
    return (
      <span className="mention-pill message-mention" style={style}>
        {text}
      </span>
    );
  }
  const open = (event: MouseEvent<HTMLButtonElement>) =>
    useUserPopoutStore.getState().openPopout({
      userId,
      serverId,
      anchorRect: anchorOf(event.currentTarget),
      source: "message-mention",
    });
  return (
    <button type="button" className="mention-pill message-mention is-interactive" style={style} onClick={open}>
      {text}
    </button>
  );
}

function RoleMention({ serverId, roleId, t }: { serverId: string | null; roleId: string; t: Translate }) {
  const role = useServerStore((s) => (serverId ? s.roles[serverId]?.find((r) => r.id === roleId) : undefined));
  const style = pillStyle(role?.colorHex);
  return (
    <span className="mention-pill message-mention is-role" style={style}>
      @{role?.name ?? t("mentions.roleFallback")}
    </span>
  );
}

/** Message text with mention pills and links; everything is drawn as text, never as markup. */
export const MessageContent = memo(function MessageContent(props: { content: string; serverId: string | null; t: Translate }) {
  const { content, serverId, t } = props;
  const pieces = useMemo(() => contentPieces(content), [content]);
  return (
    <>
      {pieces.map((piece, i) => {
        switch (piece.kind) {
          case "text":
            return piece.text;
          case "link":
            return <InlineLink key={i} url={piece.url} text={piece.text} />;
          case "user":
            return <UserMention key={i} serverId={serverId} userId={piece.id} t={t} />;
          case "role":
            return <RoleMention key={i} serverId={serverId} roleId={piece.id} t={t} />;
        }
      })}
    </>
  );
});
