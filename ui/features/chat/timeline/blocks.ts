import type { ChannelMessage } from "../../../lib/records";

// Rows are drawn in blocks of a few dozen so that a new message costs the timeline a walk over
// the blocks, not over thousands of rows, both when drawing and when the page lays them out
// (each block is its own layout island, skipped while off screen). A block starts at every
// message whose id hashes to 0 modulo this spread: boundaries depend only on the ids, so they
// stay put when pages are added in front or messages arrive at the end, and the rows keep
// their blocks.
const BLOCK_SPREAD = 32;
const opensBlock = new Map<string, boolean>();

export function startsBlock(id: string): boolean {
  let known = opensBlock.get(id);
  if (known === undefined) {
    let hash = 0x811c9dc5;
    for (let i = 0; i < id.length; i++) {
      hash ^= id.charCodeAt(i);
      hash = Math.imul(hash, 0x01000193);
    }
    known = (hash >>> 0) % BLOCK_SPREAD === 0;
    if (opensBlock.size > 100_000) opensBlock.clear();
    opensBlock.set(id, known);
  }
  return known;
}

/** Splits the list into block slices; the first block starts at the first message. */
export function blockSlices(messages: readonly ChannelMessage[]): { start: number; end: number }[] {
  const out: { start: number; end: number }[] = [];
  let start = 0;
  for (let i = 1; i <= messages.length; i++) {
    if (i === messages.length || startsBlock(messages[i]!.id)) {
      out.push({ start, end: i });
      start = i;
    }
  }
  return out;
}

export interface RowBlockSlice {
  /** The id of the block's first message, which names the block while it lasts. */
  key: string;
  messages: readonly ChannelMessage[];
  /** The message just above the block, which decides whether its first row opens a group. */
  previous: ChannelMessage | undefined;
}

/**
 * The list's blocks, reusing each block of the last split whose rows are the very same
 * records, so a block untouched by an arrival, an edit or an older page keeps its row array
 * and is skipped by drawing at a glance.
 */
export function splitIntoBlocks(messages: readonly ChannelMessage[], last: readonly RowBlockSlice[]): RowBlockSlice[] {
  const byKey = new Map<string, RowBlockSlice>();
  for (const block of last) byKey.set(block.key, block);
  const out: RowBlockSlice[] = [];
  let start = 0;
  while (start < messages.length) {
    const first = messages[start]!;
    const previous = messages[start - 1];
    const known = byKey.get(first.id);
    if (known && known.previous === previous && reusable(known.messages, messages, start)) {
      out.push(known);
      start += known.messages.length;
      continue;
    }
    let end = start + 1;
    while (end < messages.length && !startsBlock(messages[end]!.id)) end++;
    out.push({ key: first.id, messages: messages.slice(start, end), previous });
    start = end;
  }
  return out;
}

/** The block's rows are the list's records from `start` on, and the list's next block starts right after. */
function reusable(rows: readonly ChannelMessage[], messages: readonly ChannelMessage[], start: number): boolean {
  const end = start + rows.length;
  if (end > messages.length) return false;
  for (let i = 0; i < rows.length; i++) if (rows[i] !== messages[start + i]) return false;
  return end === messages.length || startsBlock(messages[end]!.id);
}
