import { memo, useMemo, type MouseEvent } from "react";
import { openExternalLink } from "../../links/externalLinks";
import { splitLinks } from "./linkPass";

/** A web address inside message text; it never navigates the app's own page. */
export function InlineLink({ url, text }: { url: string; text: string }) {
  // The user confirms leaving first.
  const open = (event: MouseEvent<HTMLAnchorElement>) => {
    event.preventDefault();
    openExternalLink(url, text);
  };
  return (
    <a className="message-inline-link" href={url} onClick={open} onAuxClick={(event) => event.preventDefault()}>
      {text}
    </a>
  );
}

/** Plain message text with its web addresses as links; everything is drawn as text, never as markup. */
export const LinkedText = memo(function LinkedText({ text }: { text: string }) {
  const pieces = useMemo(() => splitLinks(text), [text]);
  return (
    <>
      {pieces.map((piece, i) => (piece.kind === "text" ? piece.text : <InlineLink key={i} url={piece.url} text={piece.text} />))}
    </>
  );
});
