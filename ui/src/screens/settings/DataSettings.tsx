// Data: what the launcher keeps on disk, and clearing the caches. Installations of one game
// version in one launch folder share that version's files (the client jar above all): each
// installation's line counts only its own files, and the versions' files are counted once.
import { useCallback, useEffect, useState } from "react";
import { clearCache, getCacheInfo, getStorageInfo, type StorageInfo } from "../../commands/settings";
import { useI18n } from "../../i18n/i18n";
import type { MessageKey } from "../../i18n/locales/ru-RU";
import { StatusNotice, Toggle, type Status } from "../../components/Field";
import { formatBytes } from "../../format";
import { useLauncher } from "../../state/launcher";
import type { Installation } from "../../state/types";

const GROUPS = ["versions", "assets", "libraries", "logs"] as const;
type Group = (typeof GROUPS)[number];
const GROUP_LABELS: Record<Group, MessageKey> = {
  versions: "settings.data.versions",
  assets: "settings.data.assets",
  libraries: "settings.data.libraries",
  logs: "settings.data.logs",
};

// A size is either a number of bytes or a list of entries with their own `bytes`.
function sizeOf(value: unknown): number {
  if (typeof value === "number") return value;
  if (Array.isArray(value)) return value.reduce((sum: number, item) => sum + sizeOf((item as { bytes?: unknown })?.bytes), 0);
  return 0;
}

type Measured = NonNullable<StorageInfo["installations"]>[number];

/** The bytes of the game versions' folders, each folder once: installations share one when they
 * have the same version and launch folder. */
function sharedVersionBytes(items: Measured[], installations: Installation[]): number {
  const folders = new Map<string, number>();
  for (const item of items) {
    const record = installations.find((installation) => installation.id === item.id);
    const launchFolder = typeof record?.launch_directory === "string" ? record.launch_directory : "";
    folders.set(`${launchFolder}\n${record?.version ?? item.id}`, sizeOf(item.version_bytes));
  }
  return [...folders.values()].reduce((sum, bytes) => sum + bytes, 0);
}

export default function DataSettings() {
  const { t, language } = useI18n();
  const { installations } = useLauncher();
  const [storage, setStorage] = useState<StorageInfo | null>(null);
  const [cache, setCache] = useState<Record<string, number> | null>(null);
  const [chosen, setChosen] = useState<Record<Group, boolean>>({ versions: false, assets: false, libraries: false, logs: true });
  const [status, setStatus] = useState<Status | null>(null);

  const reload = useCallback(() => {
    getStorageInfo().then(setStorage, () => setStorage(null));
    getCacheInfo().then(setCache, () => setCache(null));
  }, []);
  useEffect(reload, [reload]);

  const clear = async () => {
    setStatus(null);
    try {
      await clearCache(chosen);
      setStatus({ kind: "info", text: t("settings.data.cleared") });
    } catch (error) {
      setStatus({ kind: "error", error, fallback: "settings.data.clearFailed" });
    }
    reload();
  };

  return (
    <div className="stack">
      <div className="card">
        <h2>{t("settings.data.storage")}</h2>
        {storage ? (
          <>
            <p>{t("settings.data.available", { size: formatBytes(storage.available_bytes, language) })}</p>
            <ul className="list compact">
              {(storage.installations ?? []).map((item) => (
                <li key={item.id} className="list-item" data-testid="storage-installation">
                  <span className="list-title">{item.name}</span>
                  <span className="muted">{formatBytes(sizeOf(item.mods) + sizeOf(item.resourcepacks) + sizeOf(item.worlds), language)}</span>
                </li>
              ))}
              {(storage.installations ?? []).length > 0 && (
                <li className="list-item" data-testid="storage-versions">
                  <span className="list-title">{t("settings.data.sharedVersions")}</span>
                  <span className="muted">{formatBytes(sharedVersionBytes(storage.installations ?? [], installations), language)}</span>
                </li>
              )}
            </ul>
          </>
        ) : (
          <p className="muted">{t("common.loading")}</p>
        )}
      </div>
      <div className="card form">
        <h2>{t("settings.data.cache")}</h2>
        {GROUPS.map((group) => (
          <Toggle
            key={group}
            label={`${t(GROUP_LABELS[group])} — ${cache ? formatBytes(cache[`${group}_bytes`], language) : "…"}`}
            checked={chosen[group]}
            onChange={(value) => setChosen({ ...chosen, [group]: value })}
          />
        ))}
        <StatusNotice status={status} onClose={() => setStatus(null)} />
        <div className="row">
          <button type="button" className="danger" onClick={() => void clear()} disabled={!GROUPS.some((g) => chosen[g])}>
            {t("settings.data.clear")}
          </button>
        </div>
      </div>
    </div>
  );
}
