// What a restore does to the worlds, said before it: the worlds the snapshot holds go back, every
// other world stays as it is.
import type { Language, Translate } from "../i18n/i18n";

export function restoredWorlds(t: Translate, language: Language, worlds: string[] | undefined): string {
  if (!worlds?.length) return t("snapshots.noWorlds");
  const quoted = worlds.map((name) => t("snapshots.worldName", { name }));
  const names = new Intl.ListFormat(language, { type: "conjunction" }).format(quoted);
  return t(worlds.length === 1 ? "snapshots.worldBack" : "snapshots.worldsBack", { worlds: names });
}
