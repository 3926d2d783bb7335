/**
 * Builds a request path with every inserted value percent-encoded. Ids are opaque text and
 * invite codes are typed by people: encoding keeps a value like "../x" or "a?b" inside its
 * own path segment instead of steering the request elsewhere.
 */
export function path(strings: TemplateStringsArray, ...values: (string | number)[]): string {
  let out = strings[0] ?? "";
  values.forEach((value, i) => {
    out += encodeURIComponent(String(value)) + (strings[i + 1] ?? "");
  });
  return out;
}
