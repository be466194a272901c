// The line under an installation's name, by one rule for every installation however it was
// made: its game version, unless its name already says it (the first start's, or one whose name
// was left empty), then its loader or that it has none.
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
  parts.push(loader ?? t("installation.vanilla"));
  return parts.join(" · ");
}
