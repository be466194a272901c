// The installations' commands: the list, the current one, copies, icons, snapshots and the
// rollback a failed modpack update offers. Screens call these, never `call` with a name.
import { call } from "../bridge/client";
import type { Image, Installation, PendingRollback, Snapshot } from "../state/types";

export interface SnapshotArgs {
  id: string;
  snapshotId: string;
}

export const getAllInstallations = () => call<Installation[]>("get_all_installations");
export const getCurrentInstallation = () => call<Installation | null>("get_current_installation");
export const addInstallation = (installation: Installation) => call<Installation>("add_installation", { installation });
export const updateInstallation = (installation: Installation) => call<void>("update_installation", { installation });
export const copyInstallation = (args: { id: string; name?: string | null }) => call<Installation>("copy_installation", args);
export const removeInstallation = (id: string) => call<unknown>("remove_installation", { id });
export const swapInstallations = (args: { index1: number; index2: number }) => call<void>("swap_installations", args);
export const setCurrentInstallation = (installation: string) => call<void>("set_current_installation", { installation });
export const openInstallationDir = (id: string) => call<void>("open_installation_dir", { id });
export const getInstallationIconList = () => call<Image[]>("get_installation_icon_list");

export const listSnapshots = (id: string) => call<Snapshot[]>("list_installation_snapshots", { id });
export const restoreSnapshot = (args: SnapshotArgs) => call<void>("restore_installation_snapshot", args);
export const deleteSnapshot = (args: SnapshotArgs) => call<void>("delete_installation_snapshot", args);
export const pendingModpackRollbacks = () => call<PendingRollback[]>("pending_modpack_rollbacks");
export const dismissModpackRollback = (id: string) => call<void>("dismiss_modpack_rollback", { id });
