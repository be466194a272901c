// The update check of an installation's mods, resource packs or shader packs and the updates it
// offers: one file at a time, from its row or all the marked ones in turn, each installing the
// newer version picked for it (which replaces the file held) and ending with its own outcome.
import { useState } from "react";
import { checkUpdates, downloadContent, type ContentUpdate } from "../commands/contentSearch";
import type { ContentEntry, ContentKind } from "./types";

export type UpdateOutcome = { kind: "updated"; version: string } | { kind: "failed"; error: unknown };

function without<T>(record: Record<string, T>, key: string): Record<string, T> {
  const rest = { ...record };
  delete rest[key];
  return rest;
}

/** A project across its files: its entry changes when the update replaces the file. */
const projectKey = (source: string | null | undefined, project: string | null | undefined) => `${source ?? ""}:${project ?? ""}`;

export function useContentUpdates(kind: ContentKind, installationId: string) {
  // The check's marks, by list entry; null until asked.
  const [updates, setUpdates] = useState<Record<string, ContentUpdate> | null>(null);
  const [checking, setChecking] = useState(false);
  // The entry being updated now, and how far "update all" got.
  const [running, setRunning] = useState<string | null>(null);
  const [batch, setBatch] = useState<{ done: number; count: number; failed: number; finished: boolean } | null>(null);
  const [outcomes, setOutcomes] = useState<Record<string, UpdateOutcome>>({});

  const check = async () => {
    setChecking(true);
    try {
      const found = await checkUpdates(kind, installationId);
      setUpdates(Object.fromEntries(found.map((update) => [update.mod_id, update])));
      setOutcomes({});
      setBatch(null);
    } finally {
      setChecking(false);
    }
  };

  /** Installs the newer version of one marked entry; answers whether it went in. */
  const update = async (entry: ContentEntry): Promise<boolean> => {
    const offered = updates?.[entry.id];
    if (!offered) return false;
    const key = projectKey(offered.source, offered.project_id);
    setRunning(entry.id);
    setOutcomes((current) => without(current, key));
    try {
      await downloadContent({
        source: offered.source as "modrinth" | "curseforge",
        installationId,
        modificationId: offered.project_id,
        modificationName: entry.name || entry.filename,
        contentType: kind,
        versionId: offered.new_version_id,
      });
      setUpdates((current) => current && without(current, entry.id));
      setOutcomes((current) => ({ ...current, [key]: { kind: "updated", version: offered.new_version } }));
      return true;
    } catch (failure) {
      setOutcomes((current) => ({ ...current, [key]: { kind: "failed", error: failure } }));
      return false;
    } finally {
      setRunning(null);
    }
  };

  /** Updates every marked entry of `entries` in turn; a failure does not stop the others. */
  const updateAll = async (entries: ContentEntry[]) => {
    const marked = entries.filter((entry) => updates?.[entry.id]);
    let failed = 0;
    setBatch({ done: 0, count: marked.length, failed, finished: false });
    for (const [index, entry] of marked.entries()) {
      if (!(await update(entry))) failed += 1;
      setBatch({ done: index + 1, count: marked.length, failed, finished: index + 1 === marked.length });
    }
  };

  return {
    updates,
    checking,
    running,
    batch,
    check,
    update,
    updateAll,
    /** How the last update of the entry's project went, if one ran since the check. */
    outcomeOf: (entry: ContentEntry) => outcomes[projectKey(entry.source, entry.project_id)] ?? null,
  };
}
