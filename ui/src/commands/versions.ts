// The version lists: the game's, each loader's and OptiFine's. Screens call these, never `call`
// with a name.
import { call } from "../bridge/client";
import type { CommandName } from "../bridge/commands";
import type { GameVersion, LoaderType, OptifineBuild } from "../state/types";

/** Forge's list: every version with the recommended and the latest. */
export interface ForgeList {
  recommended?: string | null;
  latest?: string;
  all_versions?: string[];
}

const LOADER_LISTS: Record<LoaderType, CommandName> = {
  Fabric: "get_fabric_versions",
  Quilt: "get_quilt_versions",
  Forge: "get_forge_versions",
  NeoForge: "get_neoforge_versions",
};

export const getMinecraftVersions = () => call<GameVersion[]>("get_minecraft_versions");
export const getLoaderVersions = (loader: LoaderType, version: string) => call<string[] | ForgeList>(LOADER_LISTS[loader], { version });
export const getOptifineVersions = (version: string) => call<OptifineBuild[]>("get_optifine_versions", { version });
