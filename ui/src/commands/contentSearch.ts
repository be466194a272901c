// The content sources as the adding screens use them: search, categories, published versions,
// download into an installation with its progress, cancel, and the update checks.
import { call } from "../bridge/client";
import { isWebAddress } from "../opener";
import type { ContentKind } from "../state/types";

export type Source = "modrinth" | "curseforge";
export const SOURCES: Source[] = ["modrinth", "curseforge"];
/** The sources' project type of each content kind. */
export const PROJECT_TYPES: Record<ContentKind, string> = { mods: "mod", resourcepacks: "resourcepack", shaders: "shader" };
export const SORTS = ["relevance", "downloads", "follows", "newest", "updated"] as const;
export type Sort = (typeof SORTS)[number];

export interface SearchHit {
  id: string;
  name: string;
  slug: string;
  project_type: string;
  description: string;
  icon_url: string;
  author: string;
  downloads: number;
  follows: number;
  website_url: string;
  date: string;
  versions: string[];
  loader: string[];
}

export interface SearchPage {
  mods: SearchHit[];
  pagination: { offset: number; page_size: number; total_count: number };
}

export interface SearchQuery {
  source: Source;
  projectType: string;
  offset: number;
  pageSize: number;
  searchFilter?: string;
  gameVersion?: string;
  modloader?: string;
  sort?: Sort;
  categories?: string[];
}

export interface Category {
  id: string;
  name: string;
}

/** One published version of a project, the same for every source. */
export interface ProjectVersion {
  id: string;
  name: string;
  version_number: string;
  version_type: string;
  game_versions: string[];
  loaders: string[];
  date: string;
}

/** `mod-download:progress`: how far one download, install or update check got; "done" ends it. */
export interface DownloadProgress {
  id: string;
  name: string;
  current: number;
  total: number;
  phase: string;
  current_item?: string | null;
  installation_id?: string | null;
}

/** A newer version of an installed file; `mod_id` is the list entry's id. */
export interface ContentUpdate {
  mod_id: string;
  project_id: string;
  source: string;
  new_version: string;
  new_version_id: string;
}

export const searchContent = (query: SearchQuery) => call<SearchPage>("search_modifications", { categories: [], excludedCategories: [], ...query });

export const contentCategories = (source: Source, projectType: string) => call<Category[]>("get_modification_categories", { source, projectType });

/** The versions a project publishes (the command serves every project type). */
export const projectVersions = (source: Source, projectId: string) => call<ProjectVersion[]>("get_modpack_versions", { source, modpackId: projectId });

export interface DownloadRequest {
  source: Source;
  installationId: string;
  modificationId: string;
  modificationName: string;
  gameVersion?: string;
  loader?: string;
  iconUrl?: string;
  websiteUrl?: string;
  contentType: ContentKind;
  author?: string;
  /** One exact version picked from the project's list: it replaces the installed one. */
  versionId?: string;
}

/** Answers the installed file's name. */
export const downloadContent = (request: DownloadRequest) => call<string>("download_modification", request);

/** Cancels a download, an install or an update plan by its progress id. */
export const cancelDownload = (id: string) => call<void>("cancel_download", { id });

const UPDATE_CHECKS = { mods: "check_mod_updates", resourcepacks: "check_resourcepack_updates", shaders: "check_shader_updates" } as const;

export const checkUpdates = (kind: ContentKind, installationId: string) => call<ContentUpdate[]>(UPDATE_CHECKS[kind], { id: installationId });

/** The address of a file the source lets only its own site hand out, from the failure's text. */
export function restrictedDownload(text: string): string | null {
  const found = /^CURSEFORGE_RESTRICTED:(.+)$/.exec(text.trim());
  return found && isWebAddress(found[1]) ? new URL(found[1]).href : null;
}
