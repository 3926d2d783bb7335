import { countParam, textParam } from "../params";
import type { Params, TextFamily } from "../types";

export const typing = {
  "typing.one": (p: Params<"name">) => `${textParam(p.name)} yazıyor...`,
  "typing.two": (p: Params<"first" | "second">) => `${textParam(p.first)} ve ${textParam(p.second)} yazıyor...`,
  "typing.many": (p: Params<"count">) => `${countParam(p.count)} kişi yazıyor...`,
} satisfies TextFamily;
