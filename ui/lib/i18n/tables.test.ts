import { describe, expect, it } from "vitest";
import { en } from "./en";
import { expectedFamilies, expectedKeyCount, expectedParameterisedCount } from "./expectedKeys.fixture";
import { tr } from "./tr";
import type { TextEntry } from "./types";

// Expands the compact notation: `updater.{skip, retry}` under `app` gives `app.updater.skip`
// and `app.updater.retry`; a bare segment gives `family.segment`.
function expandGroup(family: string, group: string): string[] {
  const keys: string[] = [];
  let depth = 0;
  let item = "";
  const items: string[] = [];
  for (const char of group) {
    if (char === "{") depth += 1;
    if (char === "}") depth -= 1;
    if (char === "," && depth === 0) {
      items.push(item.trim());
      item = "";
    } else item += char;
  }
  if (item.trim() !== "") items.push(item.trim());
  for (const entry of items) {
    const braces = /^([\w.]+)\.\{(.*)\}$/.exec(entry);
    if (braces) for (const rest of braces[2]!.split(",")) keys.push(`${family}.${braces[1]}.${rest.trim()}`);
    else keys.push(`${family}.${entry}`);
  }
  return keys;
}

const expectedByFamily = expectedFamilies.map(({ family, size, groups }) => ({
  family,
  size,
  keys: groups.flatMap((group) => expandGroup(family, group)),
}));
const expectedKeys = expectedByFamily.flatMap((f) => f.keys);

const tables: ReadonlyArray<[string, Readonly<Record<string, TextEntry>>]> = [
  ["tr", tr],
  ["en", en],
];

describe("the text tables", () => {
  it("expands the expected list to the stated family sizes, without duplicates", () => {
    for (const { family, size, keys } of expectedByFamily) expect([family, keys.length]).toEqual([family, size]);
    expect(expectedKeys).toHaveLength(expectedKeyCount);
    expect(new Set(expectedKeys).size).toBe(expectedKeyCount);
  });

  it.each(tables)("%s holds exactly the expected keys", (_language, table) => {
    expect(Object.keys(table).sort()).toEqual([...expectedKeys].sort());
  });

  it.each(tables)("%s has the expected number of parameterised entries", (_language, table) => {
    const functions = Object.values(table).filter((entry) => typeof entry === "function");
    expect(functions).toHaveLength(expectedParameterisedCount);
  });

  it("gives every key the same kind of entry in both languages", () => {
    const mismatched = expectedKeys.filter(
      (key) => typeof tr[key as keyof typeof tr] !== typeof en[key as keyof typeof en],
    );
    expect(mismatched).toEqual([]);
  });

  it.each(tables)("%s has no empty text, even with every parameter missing", (_language, table) => {
    const empty = Object.entries(table).filter(([, entry]) => {
      const text = typeof entry === "function" ? entry({}) : entry;
      return text.trim() === "";
    });
    expect(empty.map(([key]) => key)).toEqual([]);
  });

  it.each(tables)("%s never prints a raw placeholder or a missing value", (_language, table) => {
    const leaky = Object.entries(table).filter(([, entry]) => {
      const text = typeof entry === "function" ? entry({}) : entry;
      return /\{[A-Za-z0-9_]+\}|undefined|null|NaN|\[object/.test(text);
    });
    expect(leaky.map(([key]) => key)).toEqual([]);
  });
});

type Case = [key: keyof typeof tr, params: Record<string, string | number> | undefined, english: string, turkish: string];

const render = (entry: TextEntry, params: Record<string, string | number> | undefined) =>
  typeof entry === "function" ? entry(params ?? {}) : entry;

describe("texts the product fixes word for word", () => {
  it.each<Case>([
    ["common.membersCount", { count: 12 }, "12 members", "12 üye"],
    ["typing.one", { name: "Ada" }, "Ada is typing...", "Ada yazıyor..."],
    ["typing.two", { first: "Ada", second: "Can" }, "Ada and Can are typing...", "Ada ve Can yazıyor..."],
    ["typing.many", { count: 3 }, "3 people are typing...", "3 kişi yazıyor..."],
    ["notifications.headline.tag", { actor: "Ada" }, "Ada mentioned you", "Ada seni etiketledi"],
    ["connection.disconnectedTitle", undefined, "Connection lost", "Bağlantı kesildi"],
    [
      "errors.common.network",
      undefined,
      "The server could not be reached. Check your connection and try again.",
      "Sunucuya ulaşılamadı. Baglantını kontrol edip tekrar dene.",
    ],
    ["settings.audio.locale.system", undefined, "System default", "Sistem varsayılanı"],
    ["settings.audio.locale.tr", undefined, "Turkish", "Türkçe"],
    ["settings.audio.locale.en", undefined, "English", "English"],
    ["mentions.section.users", undefined, "Users", "Kullanicilar"],
    ["signalr.voicePingInvite", { actor: "Ada", label: "Takım" }, "Ada is inviting you to voice chat for Takım", "Ada seni Takım için sesli sohbete çağırıyor"],
    ["serverSettings.invites.lifetimeDaysHours", { days: 2, hours: 5 }, "2d 5h left", "2g 5s kaldı"],
    ["moderation.toast.localMuteEnabled", { name: "Ada" }, "Ada is now muted only for you", "Ada artık sadece sende susturuldu"],
  ])("%s", (key, params, english, turkish) => {
    expect(render(en[key], params)).toBe(english);
    expect(render(tr[key], params)).toBe(turkish);
  });
});

describe("parameterised texts with missing values", () => {
  it.each<Case>([
    ["common.membersCount", {}, "0 members", "0 üye"],
    ["typing.many", { count: "" }, "0 people are typing...", "0 kişi yazıyor..."],
    ["notifications.headline.reply", {}, "Someone replied to your message", "Birisi mesajına yanıt verdi"],
    ["notifications.headline.tag", { actor: "   " }, "Someone mentioned you", "Birisi seni etiketledi"],
    ["app.page.blocked", {}, " blocked", " engellendi"],
    ["serverSettings.invites.uses", { used: 3 }, "Uses: 3 / unlimited", "Kullanım: 3 / sınırsız"],
    ["serverSettings.invites.uses", { used: 3, max: 10 }, "Uses: 3 / 10", "Kullanım: 3 / 10"],
  ])("%s with %j", (key, params, english, turkish) => {
    expect(render(en[key], params)).toBe(english);
    expect(render(tr[key], params)).toBe(turkish);
  });
});
