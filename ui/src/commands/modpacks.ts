// Modpacks: install from a source, and on a linked installation the update plan, the update or
// reinstall, and unlinking.
import { call } from "../bridge/client";
import type { Installation } from "../state/types";
import type { Source } from "./contentSearch";

export interface InstallModpackRequest {
  source: Source;
  modpackId: string;
  modpackName: string;
  iconUrl?: string;
  websiteUrl?: string;
  author?: string;
  versionId?: string;
  installationName?: string;
}

export interface FileChange {
  name: string;
  filename: string;
  from_version?: string | null;
  to_version?: string | null;
  from_label?: string | null;
}

export interface UpdatePlan {
  installation_id: string;
  modpack_name: string;
  source: string;
  current_version_id: string;
  current_version_number?: string | null;
  target_version_id: string;
  target_version_number?: string | null;
  current_mc_version: string;
  target_mc_version: string;
  current_loader?: string | null;
  target_loader?: string | null;
  current_mod_count: number;
  target_mod_count: number;
  added: FileChange[];
  updated: FileChange[];
  removed: FileChange[];
  saves_size_bytes: number;
  inferred_current_state: boolean;
}

export interface LinkedModpack {
  source: Source;
  project_id: string;
  version_id: string;
  name: string;
  author?: string | null;
  icon_url?: string | null;
  website_url?: string | null;
  version_number?: string | null;
}

/** A pack file left out because the pack gives no download for it; `restricted` is the
 * "CURSEFORGE_RESTRICTED:" text naming the page where the source hands it out. */
export interface SkippedPackFile {
  name: string;
  path: string;
  restricted?: string | null;
}

/** An install, update or reinstall answers the installation with the files it left out. */
export type InstalledModpack = Installation & { skipped_files?: SkippedPackFile[] };

export const linkedModpack = (installation: Installation) => (installation.linked_modpack as LinkedModpack | null | undefined) ?? null;

export const installModpack = (request: InstallModpackRequest) => call<InstalledModpack>("install_modpack", request);

export const planModpackUpdate = (id: string, versionId?: string) => call<UpdatePlan>("plan_modpack_update", { id, versionId });

export const applyModpackUpdate = (id: string, versionId: string | undefined, backupSaves: boolean) => call<InstalledModpack>("apply_modpack_update", { id, versionId, backupSaves });

export const reinstallModpack = (id: string, versionId?: string) => call<InstalledModpack>("reinstall_modpack", { id, versionId });

export const unlinkModpack = (id: string) => call<void>("unlink_modpack", { id });

export const savesSize = (id: string) => call<number>("installation_saves_size", { id });
