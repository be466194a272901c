// Importing installations from other launchers (detected, or from a folder the player picked
// in the file dialog) and a modpack archive; the progress arrives as `import:progress`.
import { call } from "../bridge/client";
import type { Installation } from "../state/types";

export interface DetectedLauncher {
  kind: string;
  root: string | null;
  instance_count: number;
  unsupported: boolean;
}

export interface ImportableInstance {
  id: string;
  name: string;
  minecraft_version: string;
  modloader?: { loader_type: string; version: string } | null;
  mod_count: number;
  resourcepack_count: number;
  shaderpack_count: number;
  world_count: number;
  warning?: string | null;
}

export interface ImportResult {
  installations: Installation[];
  /** Ids whose files were not all brought over. */
  incomplete: string[];
}

/** `import:progress`; the phase "done" ends the import. */
export interface ImportProgress {
  id: string;
  current: number;
  total: number;
  phase: "reading" | "extracting" | "copying" | "done";
}

export const detectLaunchers = () => call<DetectedLauncher[]>("detect_launchers");

export const scanInstances = (kind: string, root?: string) => call<ImportableInstance[]>("scan_launcher_instances", { kind, root });

export const importInstances = (kind: string, ids: string[], root?: string) => call<ImportResult>("import_launcher_instances", { kind, root, ids });

/** The progress and cancel id of a launcher's import. */
export const importOperation = (kind: string) => `import:${kind}`;

export const cancelImport = (id: string) => call<void>("cancel_import", { id });

export const importArchive = (path: string) => call<Installation>("import_modpack_archive", { path });
