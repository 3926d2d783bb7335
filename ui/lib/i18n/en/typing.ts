import { countParam, textParam } from "../params";
import type { typing as source } from "../tr/typing";
import type { Translation } from "../types";

export const typing: Translation<typeof source> = {
  "typing.one": (p) => `${textParam(p.name)} is typing...`,
  "typing.two": (p) => `${textParam(p.first)} and ${textParam(p.second)} are typing...`,
  "typing.many": (p) => `${countParam(p.count)} people are typing...`,
};
