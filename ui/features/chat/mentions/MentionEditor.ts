import type { Translate } from "../../../lib/i18n";
import type { Role, ServerMember } from "../../../lib/records";
import {
  decodeContent,
  encodeContent,
  findTrigger,
  insertMention,
  trackSpans,
  type MentionSpan,
  type MentionTrigger,
} from "./editorText";
import { mentionSuggestions, type MentionSuggestion, type SuggestionSection } from "./suggestions";

/** What the editor needs to know about the server: labels and suggestions come from here. */
export interface EditorDirectory {
  members: readonly ServerMember[];
  roles: readonly Role[];
  selfUserId: string | null;
  t: Translate;
}

export interface MentionEditorSnapshot {
  /** The display text, with each mention shown as "@" + label. */
  value: string;
  mentions: readonly MentionSpan[];
  /** −1 after Escape closed the list, until the caret moves again. */
  caret: number;
  activeIndex: number;
  trigger: MentionTrigger | null;
  sections: readonly SuggestionSection[];
  suggestions: readonly MentionSuggestion[];
  isOpen: boolean;
  activeSuggestion: MentionSuggestion | null;
  /** The stored form of the text, mentions as tokens. */
  encodedValue: string;
}

export interface EditorKey {
  key: string;
  shiftKey: boolean;
  /** An input method is composing: its Enter confirms the composition, not the message. */
  isComposing?: boolean;
}

export interface EditorKeyActions {
  submit?: () => void;
  cancel?: () => void;
}

/**
 * The text of a composer or an edit box with the mentions it holds. Plain state with no view:
 * the text area reports changes, caret moves and keys; the editor keeps mention spans in step,
 * finds the mention being typed and offers members and roles for it.
 */
export class MentionEditor {
  private value = "";
  private mentions: MentionSpan[] = [];
  private caret = 0;
  /** Where the caret was when Escape closed the list: the list stays closed until it moves. */
  private dismissedAt: number | null = null;
  private activeIndex = 0;
  private directory: EditorDirectory;
  private current!: MentionEditorSnapshot;
  private readonly listeners = new Set<() => void>();

  constructor(initialContent: string, directory: EditorDirectory) {
    this.directory = directory;
    this.load(initialContent);
    this.refresh(false);
  }

  get snapshot(): MentionEditorSnapshot {
    return this.current;
  }

  readonly getSnapshot = (): MentionEditorSnapshot => this.current;

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** New member or role lists change labels offered and colours, never the text being edited. */
  setDirectory(directory: EditorDirectory): void {
    this.directory = directory;
    this.refresh();
  }

  /** Replaces the text with stored content, decoded; the caret goes to the end. */
  reset(content: string): void {
    this.load(content);
    this.activeIndex = 0;
    this.refresh();
  }

  /** The text area's new value and caret. */
  change(value: string, caret: number): void {
    this.mentions = trackSpans(this.value, value, this.mentions, caret);
    this.value = value;
    this.moveCaret(caret);
    this.refresh();
  }

  /** The caret moved without a change of text. */
  select(caret: number): void {
    if (this.caret === -1 && caret === this.dismissedAt) return;
    if (caret === this.caret) return;
    this.moveCaret(caret);
    this.refresh();
  }

  /** Sets the text and caret as a change from the current text (mentions outside the change stay). */
  setDraft(value: string, caret: number): void {
    this.change(value, caret);
  }

  /** Closes the suggestion list until the caret moves. */
  dismiss(): void {
    this.dismissedAt = this.caret === -1 ? this.dismissedAt : this.caret;
    this.caret = -1;
    this.activeIndex = 0;
    this.refresh();
  }

  /** Puts the chosen member or role in place of the "@" being typed. */
  applySuggestion(item: MentionSuggestion): void {
    const trigger = this.current.trigger;
    if (!trigger) return;
    const next = insertMention({ value: this.value, mentions: this.mentions }, trigger, {
      id: item.id,
      type: item.kind,
      label: item.label,
    });
    this.value = next.value;
    this.mentions = next.mentions;
    this.moveCaret(next.caret);
    this.activeIndex = 0;
    this.refresh();
  }

  /** Handles a key of the text area; true when the editor used it and the default must not happen. */
  keyDown(event: EditorKey, actions: EditorKeyActions = {}): boolean {
    if (event.isComposing) return false;
    const { isOpen, suggestions, activeSuggestion } = this.current;
    if (isOpen) {
      switch (event.key) {
        case "ArrowDown":
        case "ArrowUp": {
          const step = event.key === "ArrowDown" ? 1 : -1;
          this.activeIndex = (this.activeIndex + step + suggestions.length) % suggestions.length;
          this.refresh();
          return true;
        }
        case "Enter":
        case "Tab":
          if (activeSuggestion) this.applySuggestion(activeSuggestion);
          return true;
        case "Escape":
          this.dismiss();
          actions.cancel?.();
          return true;
        default:
          return false;
      }
    }
    if (event.key === "Enter" && !event.shiftKey && actions.submit) {
      actions.submit();
      return true;
    }
    if (event.key === "Escape" && actions.cancel) {
      actions.cancel();
      return true;
    }
    return false;
  }

  private load(content: string): void {
    const decoded = decodeContent(content, this.directory.members, this.directory.roles, this.directory.t);
    this.value = decoded.value;
    this.mentions = decoded.mentions;
    this.caret = decoded.value.length;
    this.dismissedAt = null;
  }

  private moveCaret(caret: number): void {
    this.caret = Math.max(0, Math.min(caret, this.value.length));
    this.dismissedAt = null;
  }

  private refresh(notify = true): void {
    let trigger = this.caret === -1 ? null : findTrigger(this.value, this.caret);
    // An "@" that already starts a mention is that mention, not a new one being typed: a draft
    // ending in a mention would otherwise open the list and take the Enter meant to send.
    if (trigger && this.mentions.some((m) => m.start === trigger!.start)) trigger = null;
    const { members, roles, selfUserId } = this.directory;
    const sections = trigger ? mentionSuggestions({ query: trigger.query, members, roles, selfUserId }) : [];
    const suggestions = sections.flatMap((s) => s.items);
    // A shrinking list keeps the highlight on its last item; an empty one starts over.
    this.activeIndex = suggestions.length === 0 ? 0 : Math.min(this.activeIndex, suggestions.length - 1);
    this.current = {
      value: this.value,
      mentions: this.mentions,
      caret: this.caret,
      activeIndex: this.activeIndex,
      trigger,
      sections,
      suggestions,
      isOpen: trigger !== null && suggestions.length > 0,
      activeSuggestion: suggestions[this.activeIndex] ?? null,
      encodedValue: encodeContent(this.value, this.mentions),
    };
    if (notify) for (const listener of this.listeners) listener();
  }
}
