// The settings' commands: the common settings, the proxy check, Java, disk use and the caches.
// Screens call these, never `call` with a name.
import { call } from "../bridge/client";
import type { CommonConfig, JavaInstallation } from "../state/types";

/** Disk use: per installation, sizes as bytes or as lists of entries with their own `bytes`. */
export interface StorageInfo {
  installations?: { id: string; name: string; version_bytes?: unknown; mods?: unknown; resourcepacks?: unknown; worlds?: unknown }[];
  available_bytes?: number;
  [key: string]: unknown;
}

export const getCommonConfig = () => call<CommonConfig>("get_common_config");
export const saveCommonConfig = (config: CommonConfig) => call<void>("save_common_config", { config });
/** How long the address took through the proxy, in milliseconds. */
export const checkProxyConnection = (url: string) => call<number>("check_proxy_connection", { url });
export const scanJavaInstallations = () => call<JavaInstallation[]>("scan_java_installations");
/** The Java version found at the path, or null when none is there. */
export const checkJavaPath = (path: string) => call<string | null>("check_java_path", { path });
export const getStorageInfo = () => call<StorageInfo>("get_storage_info");
export const getCacheInfo = () => call<Record<string, number>>("get_cache_info");
export const clearCache = (options: Record<string, boolean>) => call<void>("clear_cache", { options });
