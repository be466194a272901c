// A settings section edits a copy of the common configuration and saves it whole; while the
// copy differs from what is saved, leaving the section asks first.
import { useState } from "react";
import { useLauncher } from "../../state/launcher";
import { useUnsavedChanges } from "../../router";
import type { CommonConfig } from "../../state/types";
import type { SaveStatus } from "./SaveBar";

export function useConfigDraft() {
  const { config, saveConfig } = useLauncher();
  // The edited copy, with the configuration it was made from: once the configuration is another
  // (saved, or read again), the section shows that one in the same render, never a render of
  // the old copy against the new configuration.
  const [edited, setEdited] = useState<{ from: CommonConfig; value: CommonConfig } | null>(null);
  const draft = edited && edited.from === config ? edited.value : config;
  const [status, setStatus] = useState<SaveStatus | null>(null);
  const [saving, setSaving] = useState(false);
  useUnsavedChanges(draft !== config && JSON.stringify(draft) !== JSON.stringify(config), saving);

  const update = (path: string[], value: unknown) => {
    if (!config) return;
    setEdited((current) => {
      const next = structuredClone(current && current.from === config ? current.value : config);
      let node: Record<string, any> = next;
      for (const key of path.slice(0, -1)) node = node[key] = { ...(node[key] ?? {}) };
      node[path[path.length - 1]] = value;
      return { from: config, value: next };
    });
  };

  const save = async (override?: CommonConfig) => {
    const next = override ?? draft;
    if (!next) return;
    setStatus(null);
    setSaving(true);
    try {
      await saveConfig(next);
      setStatus({ kind: "info", text: null });
    } catch (error) {
      setStatus({ kind: "error", error });
    } finally {
      setSaving(false);
    }
  };

  return { draft, update, save, status, clearStatus: () => setStatus(null) };
}
