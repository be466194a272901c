// An installation's snapshots change without a new record of the installation: a modpack update
// or reinstall takes one before it changes anything, and one that fails puts the installation
// back as it was, record and all. What runs those says so here, and the list reads itself again.
// A restore from the page goes through here too.
import { useSyncExternalStore } from "react";
import { restoreSnapshot, type SnapshotArgs } from "../commands/installations";
import { leaveLatestRun } from "./gameOutput";

const changes = new Map<string, number>();
const listeners = new Set<() => void>();

/** Says that the installation's snapshots may be others now. */
export function snapshotsChanged(id: string) {
  changes.set(id, (changes.get(id) ?? 0) + 1);
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** A number that grows with every change of the installation's snapshots. */
export function useSnapshotChanges(id: string): number {
  return useSyncExternalStore(subscribe, () => changes.get(id) ?? 0);
}

/** Puts the installation back as the snapshot holds it; the failure of its latest run belongs to
 * the state it left and is no longer shown. */
export async function restoreInstallation(args: SnapshotArgs) {
  await restoreSnapshot(args);
  await leaveLatestRun(args.id);
}
