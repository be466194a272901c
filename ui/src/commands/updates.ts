// The launcher's own updates: the check, the download and install (its progress arrives as
// `updater://progress`), and the list of releases for the changelog.
import { call, shell } from "../bridge/client";

export interface UpdateInfo {
  version: string;
  currentVersion: string;
  notes: string | null;
}

export interface UpdateProgress {
  downloaded: number;
  contentLength: number | null;
}

export interface LauncherRelease {
  version: string;
  channel: string;
  notes: string;
  pub_date?: string | null;
}

export interface ReleasePage {
  items: LauncherRelease[];
  page: number;
  page_count: number;
  total: number;
}

/** Answers the offer, or null when the launcher is up to date. */
export const checkForUpdate = () => call<UpdateInfo | null>("check_for_update");

/** The version whose offer the player put off («Позже»), kept by the launcher for every page. */
export const getPutOffUpdate = () => call<string | null>("get_put_off_update");
export const putOffUpdate = (version: string) => call<null>("put_off_update", { version });

export const downloadAndInstallUpdate = () => call<void>("download_and_install_update");

/** Whether this copy of the launcher can put an update in place itself. */
export type InstallSupport = "supported" | "notAnAppImage" | "readOnlyMount";
export const updaterInstallSupport = () => call<InstallSupport>("updater_install_support");

/** One page (counted from 1) of the releases of the launcher's channel. */
export const launcherReleases = (page: number, pageSize: number) => call<ReleasePage>("get_launcher_releases", { page, pageSize });

/** Starts the launcher again through the shell, after an update is in place. */
export const restartLauncher = () => shell("process|restart");
