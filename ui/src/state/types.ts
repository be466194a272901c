// The backend's records as the page reads them (only the fields the page uses).
export interface Image {
  type: string;
  value: string;
}

export interface Installation {
  id: string;
  name: string;
  version: string;
  version_type: string;
  icon?: Image | null;
  modloader?: Modloader | null;
  optifine?: OptifineBuild | null;
  java_settings: { xms?: number | null; java_path?: string | null; java_args?: string | null; java_mode?: string | null };
  window_settings: { fullscreen?: boolean | null; window_size?: { width: number; height: number } | null };
  other_settings: { description?: string | null };
  played_time: number;
  create_time: number;
  last_launch_time: number;
  mods_count?: number;
  resource_packs_count?: number;
  shader_packs_count?: number;
  [key: string]: unknown;
}

export interface Account {
  type: "Microsoft" | "Fernwick" | "Free";
  username: string;
  unique_id: string;
  invalid_token?: boolean;
}

export interface Progress {
  max_value: number;
  current_value: number;
  current_item: string | null;
  phase: string;
}

export interface ContentEntry {
  id: string;
  name: string;
  version: string;
  description: string | null;
  filename: string;
  filesize: number;
  enabled: boolean;
  modified_at: number;
  icon_url: string | null;
  /** Where the file was installed from, when the launcher installed it. */
  project_id?: string | null;
  source?: string | null;
  version_id?: string | null;
  /** Mods: the loaders the jar is made for; absent for packs and shaders. */
  loaders?: string[];
}

export type ContentKind = "mods" | "resourcepacks" | "shaders";

/** The mod loaders an installation can run. */
export const LOADERS = ["Fabric", "Quilt", "Forge", "NeoForge"] as const;
export type LoaderType = (typeof LOADERS)[number];

export interface Modloader {
  type: LoaderType | string;
  version: string | null;
}

/** One build of the OptiFine list. */
export interface OptifineBuild {
  mcversion: string;
  type: string;
  patch: string;
  filename: string;
  forge?: string | null;
}

/** An entry of the game's version list. */
export interface GameVersion {
  id: string;
  type: "release" | "snapshot" | "old_beta" | "old_alpha" | string;
  releaseTime?: string;
}

export interface Snapshot {
  id: string;
  installation_id: string;
  created_at: number;
  reason: string;
  label: string | null;
  version: string;
  /** Whether it holds a copy of the installation's worlds (the saves folder). */
  includes_saves?: boolean;
  size_bytes: number;
  /** The worlds a restore puts back; every other world stays. */
  worlds?: string[];
}

export interface PendingRollback {
  installation_id: string;
  installation_name: string;
  snapshot_id: string;
  modpack_name: string;
  from_version?: string | null;
  to_version?: string | null;
  applied_at: number;
  crashed_at?: number | null;
  failure?: string | null;
}

export interface JavaInstallation {
  path: string;
  version: string;
  major_version: number;
  arch: string;
  vendor: string;
  is_64bit: boolean;
}

export type CommonConfig = Record<string, any>;
