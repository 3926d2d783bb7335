export type Language = "tr" | "en";

/** A value put into a parameterised text; numbers usually arrive already formatted by the caller. */
export type TextParam = string | number | null | undefined;
export type TextParams = Readonly<Record<string, TextParam>>;

/** The named parameters of one parameterised entry, each of which may be missing. */
export type Params<Name extends string> = { readonly [N in Name]?: TextParam };

export type TextEntry = string | ((params: TextParams) => string);
export type TextFamily = Readonly<Record<string, TextEntry>>;

/**
 * The shape another language must give a table: the same keys, a plain text where the
 * source has one and a function of the same parameters where the source has one.
 */
export type Translation<Source> = {
  readonly [K in keyof Source]: Source[K] extends (params: infer P) => string ? (params: P) => string : string;
};
