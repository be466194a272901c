// An installation's snapshots change without a new record of the installation: a modpack update
// or reinstall takes one before it changes anything, and one that fails puts the installation
// back as it was, record and all. What runs those says so here, and the list reads itself again.
import { useSyncExternalStore } from "react";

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
