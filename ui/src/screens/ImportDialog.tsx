// Importing installations: the launchers found on this computer or a folder picked in the file
// dialog, the instances chosen from it, the import's progress with a cancel, and what could not
// be brought over whole; a modpack archive picked in the file dialog, with a cancel too. What
// the player is working on (the result, the progress, the instances) stands above the list of
// launchers, and the launchers found come before those that are not (in a browser tab, which has
// no file dialog and offers no folder or archive to pick, those are one line). A finished import
// is shown where the player looks and cannot be started twice by a second press.
import { useEffect, useId, useRef, useState } from "react";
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

/** Found launchers first (those with instances, then without), then the ones that cannot be
 * imported, then those not found; each group in the launcher's order. */
function foundFirst(launchers: DetectedLauncher[]): DetectedLauncher[] {
  const rank = (launcher: DetectedLauncher) => (launcher.root ? (launcher.instance_count > 0 ? 0 : 1) : launcher.unsupported ? 2 : 3);
  return launchers.map((launcher, index) => ({ launcher, index })).sort((a, b) => rank(a.launcher) - rank(b.launcher) || a.index - b.index).map(({ launcher }) => launcher);
}

const launcherName = (kind: string) => LAUNCHER_NAMES[kind] ?? kind;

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
  const [result, setResult] = useState<(ImportResult & { names: Map<string, string> }) | null>(null);
  const resultRef = useRef<HTMLDivElement>(null);
  const [noDialog, setNoDialog] = useState(false);
  const [cancelled, setCancelled] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const picking = canPickFiles();
  // The outcome stands above the list: brought into view where the press that started it was.
  useEffect(() => {
    if (result || cancelled) resultRef.current?.scrollIntoView({ block: "nearest" });
  }, [result, cancelled]);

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
    const names = new Map((instances ?? []).map((instance) => [instance.id, instance.name]));
    void run(operation, async () => {
      const done = await importInstances(source.kind, [...chosen], source.root);
      // What was brought over is not offered again: a second press would make copies.
      setInstances(null);
      setChosen(new Set());
      setResult({ ...done, names });
    });
  };
  const archive = async () => {
    // A Modrinth .mrpack is installed from the modpacks screen; this import refuses it.
    const file = await pickOne({ filters: [{ name: t("import.archive"), extensions: ["zip"] }] });
    if (file === undefined) return setNoDialog(true);
    if (!file) return;
    void run(archiveOperation(file), async () => {
      const made = await importArchive(file);
      setResult({ installations: [made], incomplete: [], names: new Map() });
    });
  };
  const sorted = foundFirst(launchers ?? []);
  // Without a file dialog a launcher not found offers nothing: they are named in one line.
  const listed = picking ? sorted : sorted.filter((launcher) => launcher.root || launcher.unsupported);
  const missing = picking ? [] : sorted.filter((launcher) => !launcher.root && !launcher.unsupported);

  return (
    <Dialog
      labelledBy={titleId}
      onClose={running ? undefined : onClose}
      className="dialog
      wide"
      actions={
        <>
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
        </>
      }
    >
      <h2 id={titleId}>{t("import.title")}</h2>
      <div ref={resultRef} />
      {result && (
        <div role="status" data-testid="import-result">
          <p>{t("import.done", { count: result.installations.length })}</p>
          {result.incomplete.length > 0 && (
            <>
              <p className="warning-text">{t("import.incomplete")}</p>
              <ul>
                {result.incomplete.map((id) => (
                  <li key={id}>{result.names.get(id) ?? id}</li>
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
          <legend>{t("import.instancesOf", { name: launcherName(source?.kind ?? "") })}</legend>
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
          {listed.map((launcher) => (
            <li key={launcher.kind} className={`list-item${source?.kind === launcher.kind ? " selected" : ""}`}>
              <div className="list-main">
                <span className="list-title">{launcherName(launcher.kind)}</span>
                <span className="muted">
                  {launcher.root ? t("import.found", { count: launcher.instance_count }) : launcher.unsupported ? t("import.unsupported") : t("import.notFound")}
                </span>
              </div>
              <div className="list-actions">
                {launcher.root && launcher.instance_count > 0 && (
                  <button type="button" disabled={running !== null} onClick={() => void open(launcher.kind)} aria-label={t("import.chooseFrom", { name: launcherName(launcher.kind) })}>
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
      {missing.length > 0 && <p className="muted">{t("import.notFoundList", { names: missing.map((launcher) => launcherName(launcher.kind)).join(", ") })}</p>}
      {(noDialog || !picking) && <p className="muted">{t("import.noDialog")}</p>}
    </Dialog>
  );
}
