export type LinkPiece = { kind: "text"; text: string } | { kind: "link"; text: string; url: string };

// A URL starts at a word boundary with the web scheme and runs to white space or "<".
const CANDIDATE = /\bhttps?:\/\/[^\s<]+/gi;
const TRAILING_PUNCTUATION = new Set([".", ",", "!", "?", ";", ":"]);

function count(text: string, ch: string): number {
  let n = 0;
  for (const c of text) if (c === ch) n++;
  return n;
}

/**
 * Trims what prose puts after a URL: sentence punctuation, then closing parentheses that
 * close something opened before the URL ("(see https://a.example/x).").
 */
function trimCandidate(candidate: string): string {
  let end = candidate.length;
  while (end > 0 && TRAILING_PUNCTUATION.has(candidate[end - 1]!)) end--;
  let url = candidate.slice(0, end);
  while (url.endsWith(")") && count(url, ")") > count(url, "(")) url = url.slice(0, -1);
  return url;
}

function isWebUrl(text: string): boolean {
  try {
    const url = new URL(text);
    return url.protocol === "http:" || url.protocol === "https:";
  } catch {
    return false;
  }
}

/** Splits plain text into text and link pieces; only http and https URLs ever become links. */
export function splitLinks(text: string): LinkPiece[] {
  const pieces: LinkPiece[] = [];
  let textStart = 0;
  const pushText = (end: number) => {
    if (end > textStart) pieces.push({ kind: "text", text: text.slice(textStart, end) });
  };
  for (const match of text.matchAll(CANDIDATE)) {
    const start = match.index;
    const url = trimCandidate(match[0]);
    if (url === "" || !isWebUrl(url)) continue;
    pushText(start);
    pieces.push({ kind: "link", text: url, url });
    textStart = start + url.length;
  }
  pushText(text.length);
  return pieces;
}
