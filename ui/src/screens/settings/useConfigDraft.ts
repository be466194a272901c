// A settings section edits a copy of the common configuration and saves it whole; while the
// copy differs from what is saved, leaving the section asks first.
import { useEffect, useState } from "react";
import { useLauncher } from "../../state/launcher";
import { useUnsavedChanges } from "../../router";
import type { CommonConfig } from "../../state/types";
import type { SaveStatus } from "./SaveBar";

export function useConfigDraft() {
  const { config, saveConfig } = useLauncher();
  const [draft, setDraft] = useState<CommonConfig | null>(config);
  const [status, setStatus] = useState<SaveStatus | null>(null);
  useEffect(() => setDraft(config), [config]);
  useUnsavedChanges(draft !== null && config !== null && JSON.stringify(draft) !== JSON.stringify(config));

  const update = (path: string[], value: unknown) =>
    setDraft((current) => {
      const next = structuredClone(current ?? {});
      let node: Record<string, any> = next;
      for (const key of path.slice(0, -1)) node = node[key] = { ...(node[key] ?? {}) };
      node[path[path.length - 1]] = value;
      return next;
    });

  const save = async (override?: CommonConfig) => {
    const next = override ?? draft;
    if (!next) return;
    setStatus(null);
    try {
      await saveConfig(next);
      setStatus({ kind: "info", text: null });
    } catch (error) {
      setStatus({ kind: "error", error });
    }
  };

  return { draft, update, save, status, clearStatus: () => setStatus(null) };
}
