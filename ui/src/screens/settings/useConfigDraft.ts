// A settings section edits a copy of the common configuration and saves it whole.
import { useEffect, useState } from "react";
import { errorText, useLauncher } from "../../state/launcher";
import type { CommonConfig } from "../../state/types";
import type { SaveStatus } from "./SaveBar";

export function useConfigDraft() {
  const { config, saveConfig } = useLauncher();
  const [draft, setDraft] = useState<CommonConfig | null>(config);
  const [status, setStatus] = useState<SaveStatus | null>(null);
  useEffect(() => setDraft(config), [config]);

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
      setStatus({ kind: "error", text: errorText(error) });
    }
  };

  return { draft, update, save, status, clearStatus: () => setStatus(null) };
}
