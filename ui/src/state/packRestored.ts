// What the offer to go back after a modpack update left behind: the installation it put back and
// the pack version it went back to, said where the installation's play button is until the
// player closes it or plays again. Page memory only; the launcher's records say it no other way.
import { useSyncExternalStore } from "react";

export interface PackRestored {
  installation: string;
  modpack: string;
  /** The pack's version before the update; null when neither the offer nor its snapshot names it. */
  version: string | null;
}

const restored = new Map<string, PackRestored>();
const listeners = new Set<() => void>();

function notify() {
  for (const listener of listeners) listener();
}

export function notePackRestored(note: PackRestored) {
  restored.set(note.installation, note);
  notify();
}

export function forgetPackRestored(installation: string) {
  if (restored.delete(installation)) notify();
}

function subscribe(listener: () => void) {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/** The installation's note of a pack put back from the offer, or null. */
export function usePackRestored(installation: string): PackRestored | null {
  return useSyncExternalStore(subscribe, () => restored.get(installation) ?? null);
}
