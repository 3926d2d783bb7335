import { useI18n } from "../../i18n";
import type { TypingEntry } from "../../records";
import { useRealtimeStore } from "../../stores/useRealtimeStore";
import { typingText } from "./typingText";
import "./typing.css";

const NOBODY: TypingEntry[] = [];

/** Who is typing in a channel; the line keeps its height when nobody is. */
export function TypingLine(props: { scopeId: string }) {
  const { t } = useI18n();
  const entries = useRealtimeStore((s) => s.typing[props.scopeId]) ?? NOBODY;
  const text = typingText(entries, t);
  return (
    <div className={`typing-line${text ? " is-active" : ""}`} aria-live="polite">
      {text ? (
        <>
          <span className="typing-dots" aria-hidden="true">
            <span />
            <span />
            <span />
          </span>
          <span className="typing-text">{text}</span>
        </>
      ) : null}
    </div>
  );
}
