// What the offer to go back after a modpack update left behind: the installation it put back and
// the pack version it went back to, said where the installation's play button is until the
// player closes it, plays again or the pack is at another version. Page memory only; the
// launcher's records say it no other way.
import { useEffect, useSyncExternalStore } from "react";
import { linkedModpack } from "../commands/modpacks";
import type { Installation } from "./types";

export interface PackRestored {
  installation: string;
  modpack: string;
  /** The pack's version before the update; null when neither the offer nor its snapshot names it. */
  version: string | null;
  /** The linked pack's version id the installation was at once put back; null when unknown. */
  versionId: string | null;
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

/** The installation's note of a pack put back from the offer, or null. Once the pack is at
 * another version (updated again), the note no longer holds and is forgotten. */
export function usePackRestored(installation: Installation): PackRestored | null {
  const note = useSyncExternalStore(subscribe, () => restored.get(installation.id) ?? null);
  const outdated = note !== null && note.versionId !== null && note.versionId !== (linkedModpack(installation)?.version_id ?? null);
  useEffect(() => {
    if (outdated) forgetPackRestored(installation.id);
  }, [outdated, installation.id]);
  return outdated ? null : note;
}
