// Names the content sources write as slugs ("fabric", "release", "game-mechanics"), as the
// page shows them: loaders by their own names, release kinds and categories in the page's
// language. A slug the page does not know is shown as words rather than as a slug.
import type { Translate } from "./i18n/i18n";
import ru, { type MessageKey } from "./i18n/locales/ru-RU";

const LOADER_NAMES: Record<string, string> = {
  fabric: "Fabric",
  forge: "Forge",
  neoforge: "NeoForge",
  quilt: "Quilt",
  liteloader: "LiteLoader",
  optifine: "OptiFine",
  iris: "Iris",
  canvas: "Canvas",
  vanilla: "Vanilla",
  minecraft: "Minecraft",
  datapack: "Data pack",
};

/** "game-mechanics" -> "Game mechanics". */
function words(slug: string): string {
  const text = slug.replace(/[-_]+/g, " ").trim();
  return text.charAt(0).toUpperCase() + text.slice(1);
}

export function loaderName(slug: string): string {
  return LOADER_NAMES[slug.toLowerCase()] ?? words(slug);
}

const VERSION_TYPES = ["release", "beta", "alpha"];

export function versionTypeName(type: string, t: Translate): string {
  return VERSION_TYPES.includes(type) ? t(`addContent.versionType.${type}` as MessageKey) : type;
}

/** A category as a source names it: Modrinth's slugs in the page's language, CurseForge's
 * names (already words) as they are. */
export function categoryName(name: string, t: Translate): string {
  const key = `category.${name}`;
  if (key in ru) return t(key as MessageKey);
  return /^[a-z0-9-]+$/.test(name) ? words(name) : name;
}
