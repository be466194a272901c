// The line under an installation's name. An installation named after its game version (the one
// made at the first start, or one whose name was left empty) does not repeat the version.
import type { Translate } from "../i18n/i18n";
import type { Installation } from "../state/types";

/** The loader as a player reads it ("Fabric 0.16.9"), or null for none. */
export function loaderText(installation: Installation, withVersion = true): string | null {
  const loader = installation.modloader;
  if (!loader) return null;
  return withVersion ? `${loader.type} ${loader.version ?? ""}`.trim() : String(loader.type);
}

export function installationLine(installation: Installation, t: Translate, loader: string | null = loaderText(installation)): string {
  const parts: string[] = [];
  if (installation.name.trim() !== installation.version) parts.push(t("installation.versionLine", { version: installation.version }));
  if (loader) parts.push(loader);
  if (parts.length === 0) parts.push(t("installation.vanilla"));
  return parts.join(" · ");
}
