// Small copy-on-write helpers shared by the stores: each gives back its input unchanged when
// nothing would change, so an action can hand the same state back and notify nobody.

export type IdMap<V> = Record<string, V>;

export function setEntry<V>(map: IdMap<V>, key: string, value: V): IdMap<V> {
  if (Object.hasOwn(map, key) && Object.is(map[key], value)) return map;
  return { ...map, [key]: value };
}

export function removeEntry<V>(map: IdMap<V>, key: string): IdMap<V> {
  if (!Object.hasOwn(map, key)) return map;
  const next = { ...map };
  delete next[key];
  return next;
}

/** Members of `patch` that are present (not undefined) replace those of `target`. */
export function mergeDefined<T extends object>(target: T, patch: Partial<T>): T {
  let next: T | null = null;
  for (const key of Object.keys(patch) as (keyof T)[]) {
    const value = patch[key];
    if (value === undefined || Object.is(target[key], value)) continue;
    next ??= { ...target };
    next[key] = value as T[keyof T];
  }
  return next ?? target;
}

/** Maps each element; the same list comes back when no element changed. */
export function mapList<T>(list: readonly T[], fn: (item: T) => T): T[] {
  let next: T[] | null = null;
  for (let i = 0; i < list.length; i++) {
    const item = list[i]!;
    const changed = fn(item);
    if (changed !== item) {
      next ??= list.slice();
      next[i] = changed;
    }
  }
  return next ?? (list as T[]);
}

/** Maps each value of a map; the same map comes back when no value changed. */
export function mapValues<V>(map: IdMap<V>, fn: (value: V, key: string) => V): IdMap<V> {
  let next: IdMap<V> | null = null;
  for (const key of Object.keys(map)) {
    const value = map[key]!;
    const changed = fn(value, key);
    if (changed !== value) {
      next ??= { ...map };
      next[key] = changed;
    }
  }
  return next ?? map;
}

export function filterList<T>(list: readonly T[], keep: (item: T) => boolean): T[] {
  const next = list.filter(keep);
  return next.length === list.length ? (list as T[]) : next;
}
