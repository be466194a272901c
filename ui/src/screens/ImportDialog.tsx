// Importing installations: the launchers found on this computer or a folder picked in the file
// dialog, the instances chosen from it, the import's progress with a cancel, and what could not
// be brought over whole; a modpack archive picked in the file dialog, with a cancel too. What
// the player is working on (the result, the progress, the instances) stands above the list of
// launchers; a browser tab, which has no file dialog, offers no folder or archive to pick.
import { useEffect, useId, useState } from "react";
import { listen } from "../bridge/client";
import { canPickFiles, pickOne } from "../pickFile";
import { useT, type Translate } from "../i18n/i18n";
import type { MessageKey } from "../i18n/locales/ru-RU";
import { useLauncher } from "../state/launcher";
import { cancelImport, detectLaunchers, importArchive, importInstances, importOperation, scanInstances, type DetectedLauncher, type ImportableInstance, type ImportProgress, type ImportResult } from "../commands/importing";
import { Dialog } from "../components/Dialog";
import { ErrorNotice } from "../components/Field";
import { ProgressBar } from "../components/ProgressBar";
import { loaderName } from "../contentNames";

export const LAUNCHER_NAMES: Record<string, string> = {
  prism: "Prism Launcher",
  multimc: "MultiMC",
  polymc: "PolyMC",
  curseforge: "CurseForge",
  modrinth: "Modrinth App",
  mojang: "Minecraft Launcher",
  tlauncher: "TLauncher",
  legacylauncher: "Legacy Launcher",
  atlauncher: "ATLauncher",
  gdlauncher: "GDLauncher",
};

const WARNINGS = ["shared_game_dir", "unsupported_transformers"];

/** Why an instance may not come over as it is, from the scan's warning code. */
function warningText(code: string, t: Translate): string {
  return t(WARNINGS.includes(code) ? (`import.warning.${code}` as MessageKey) : "import.warning.other");
}

/** The archive's cancel id: its file name, as the launcher names the operation. */
function archiveOperation(path: string): string {
  return path.split("/").pop() ?? path;
}

export function ImportDialog({ onClose }: { onClose: () => void }) {
  const t = useT();
  const titleId = useId();
  const { reloadInstallations } = useLauncher();
  const [launchers, setLaunchers] = useState<DetectedLauncher[] | null>(null);
  const [source, setSource] = useState<{ kind: string; root?: string } | null>(null);
  const [instances, setInstances] = useState<ImportableInstance[] | null>(null);
  const [chosen, setChosen] = useState<Set<string>>(new Set());
  const [progress, setProgress] = useState<ImportProgress | null>(null);
  const [running, setRunning] = useState<string | null>(null);
  const [result, setResult] = useState<ImportResult | null>(null);
  const [noDialog, setNoDialog] = useState(false);
  const [cancelled, setCancelled] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const picking = canPickFiles();

  useEffect(() => {
    detectLaunchers().then(setLaunchers, (failure) => {
      setLaunchers([]);
      setError(failure);
    });
  }, []);
  useEffect(
    () =>
      listen("import:progress", (payload: ImportProgress) => {
        if (!running || payload.id !== running) return;
        setProgress(payload.phase === "done" ? null : payload);
      }),
    [running],
  );

  const open = async (kind: string, root?: string) => {
    setSource({ kind, root });
    setInstances(null);
    setResult(null);
    setError(null);
    try {
      const found = await scanInstances(kind, root);
      setInstances(found);
      setChosen(new Set(found.map((instance) => instance.id)));
    } catch (failure) {
      setInstances([]);
      setError(failure);
    }
  };
  const pickFolder = async (kind: string) => {
    const folder = await pickOne({ directory: true });
    if (folder === undefined) setNoDialog(true);
    else if (folder) await open(kind, folder);
  };
  const run = async (id: string, work: () => Promise<void>) => {
    setRunning(id);
    setError(null);
    setCancelled(false);
    try {
      await work();
      await reloadInstallations();
    } catch (failure) {
      if (failure instanceof Error && failure.message === "cancelled") setCancelled(true);
      else setError(failure);
    } finally {
      setRunning(null);
      setProgress(null);
    }
  };
  const start = () => {
    if (!source) return;
    const operation = importOperation(source.kind);
    void run(operation, async () => setResult(await importInstances(source.kind, [...chosen], source.root)));
  };
  const archive = async () => {
    // A Modrinth .mrpack is installed from the modpacks screen; this import refuses it.
    const file = await pickOne({ filters: [{ name: t("import.archive"), extensions: ["zip"] }] });
    if (file === undefined) return setNoDialog(true);
    if (!file) return;
    void run(archiveOperation(file), async () => {
      const made = await importArchive(file);
      setResult({ installations: [made], incomplete: [] });
    });
  };
  const names = new Map((instances ?? []).map((instance) => [instance.id, instance.name]));

  return (
    <Dialog labelledBy={titleId} onClose={running ? undefined : onClose} className="dialog wide">
      <h2 id={titleId}>{t("import.title")}</h2>
      {result && (
        <div role="status" data-testid="import-result">
          <p>{t("import.done", { count: result.installations.length })}</p>
          {result.incomplete.length > 0 && (
            <>
              <p className="warning-text">{t("import.incomplete")}</p>
              <ul>
                {result.incomplete.map((id) => (
                  <li key={id}>{names.get(id) ?? id}</li>
                ))}
              </ul>
            </>
          )}
        </div>
      )}
      {running && progress && <ProgressBar progress={{ max_value: progress.total, current_value: progress.current, current_item: null, phase: progress.phase }} />}
      {running && <p className="muted" role="status">{t("import.running")}</p>}
      {cancelled && (
        <p className="muted" role="status">
          {t("import.cancelled")}
        </p>
      )}
      <ErrorNotice error={error} fallback="import.failed" onClose={() => setError(null)} />
      {instances && (
        <fieldset className="stack import-instances">
          <legend>{t("import.instancesOf", { name: LAUNCHER_NAMES[source?.kind ?? ""] ?? source?.kind ?? "" })}</legend>
          {instances.length === 0 && <p className="muted">{t("import.none")}</p>}
          {instances.map((instance) => (
            <label key={instance.id} className="toggle">
              <input
                type="checkbox"
                checked={chosen.has(instance.id)}
                disabled={running !== null}
                onChange={(event) => {
                  const next = new Set(chosen);
                  if (event.target.checked) next.add(instance.id);
                  else next.delete(instance.id);
                  setChosen(next);
                }}
              />
              <span>
                {instance.name} <span className="muted">· {[instance.minecraft_version, instance.modloader?.loader_type && loaderName(instance.modloader.loader_type), t("import.counts", { mods: instance.mod_count, worlds: instance.world_count })].filter(Boolean).join(" · ")}</span>
                {instance.warning && <span className="warning-text"> · {warningText(instance.warning, t)}</span>}
              </span>
            </label>
          ))}
        </fieldset>
      )}
      {launchers === null ? (
        <p className="muted">{t("common.loading")}</p>
      ) : (
        <ul className="list compact" aria-label={t("import.launchers")}>
          {launchers.map((launcher) => (
            <li key={launcher.kind} className={`list-item${source?.kind === launcher.kind ? " selected" : ""}`}>
              <div className="list-main">
                <span className="list-title">{LAUNCHER_NAMES[launcher.kind] ?? launcher.kind}</span>
                <span className="muted">
                  {launcher.root ? t("import.found", { count: launcher.instance_count }) : launcher.unsupported ? t("import.unsupported") : t("import.notFound")}
                </span>
              </div>
              <div className="list-actions">
                {launcher.root && launcher.instance_count > 0 && (
                  <button type="button" disabled={running !== null} onClick={() => void open(launcher.kind)} aria-label={t("import.chooseFrom", { name: LAUNCHER_NAMES[launcher.kind] ?? launcher.kind })}>
                    {t("import.choose")}
                  </button>
                )}
                {picking && (
                  <button type="button" className="ghost" disabled={running !== null} onClick={() => void pickFolder(launcher.kind)}>
                    {t("import.pickFolder")}
                  </button>
                )}
              </div>
            </li>
          ))}
        </ul>
      )}
      {(noDialog || !picking) && <p className="muted">{t("import.noDialog")}</p>}
      <div className="dialog-buttons">
        {picking && (
          <button type="button" className="ghost" disabled={running !== null} onClick={() => void archive()}>
            {t("import.fromArchive")}
          </button>
        )}
        {running ? (
          <button type="button" onClick={() => void cancelImport(running).catch(setError)}>
            {t("common.cancel")}
          </button>
        ) : (
          <button type="button" onClick={onClose} disabled={running !== null}>
            {t("common.close")}
          </button>
        )}
        {instances && instances.length > 0 && (
          <button type="button" className="primary" disabled={running !== null || chosen.size === 0} onClick={start}>
            {t("import.start", { count: chosen.size })}
          </button>
        )}
      </div>
    </Dialog>
  );
}
