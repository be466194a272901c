// The installations list: play, select, add, copy, edit, remove and reorder; a running game is
// marked with its state and can be stopped from here, and a run started here that fails says so
// on its row as the play panel would.
import { useState } from "react";
import { copyInstallation, removeInstallation, setCurrentInstallation, swapInstallations } from "../commands/installations";
import { startGame, stopGame } from "../commands/game";
import { storedProfiler } from "../state/profiler";
import { useT } from "../i18n/i18n";
import { isRunning, useLauncher } from "../state/launcher";
import { useAction } from "../state/useAction";
import type { Installation } from "../state/types";
import { InstallationIcon } from "../components/InstallationIcon";
import { ErrorNotice, StatusNotice, type Status } from "../components/Field";
import { ConfirmDialog } from "../components/ConfirmDialog";
import { GameStateBadge } from "../components/GameStateBadge";
import { dismissError, isDismissed, latestRun, useGameError } from "../state/gameOutput";
import { CrashNotice } from "./CrashNotice";
import { AddInstallationDialog } from "./AddInstallationDialog";
import { installationLine, loaderText } from "./installationLine";
import { ImportDialog } from "./ImportDialog";
import { navigate } from "../router";

// The run each installation had before its row's Play last started one: a row shows the failure
// of a run it started, never one of an earlier game (whose place is the play panel).
const rowRuns = new Map<string, number>();

/** The failure of the latest run, when this row started it and it was not closed. */
function RowFailure({ installation, since }: { installation: Installation; since: number }) {
  const failure = useGameError(installation.id);
  if (failure.error === null || failure.run <= since || isDismissed(installation.id, failure)) return null;
  return (
    <div className="list-item-notice">
      <CrashNotice installation={installation} failure={failure} onClose={() => dismissError(installation.id, failure)} />
    </div>
  );
}

export default function InstallationsPage() {
  const t = useT();
  const launcher = useLauncher();
  const { installations, currentInstallation, reloadInstallations } = launcher;
  const [adding, setAdding] = useState(false);
  const [importing, setImporting] = useState(false);
  const [removing, setRemoving] = useState<Installation | null>(null);

  const { error, setError, act: attempt } = useAction(reloadInstallations);
  // A copy leaves the worlds behind (they stay with the source): said as soon as it is made.
  const [copied, setCopied] = useState<Status | null>(null);
  const copy = async (source: Installation) => {
    setCopied(null);
    const made = await copyInstallation({ id: source.id, name: t("installations.copyName", { name: source.name }) });
    setCopied({ kind: "info", text: t("installations.copied", { name: made.name, source: source.name }) });
  };
  const [started, setStarted] = useState<ReadonlyMap<string, number>>(() => new Map(rowRuns));

  const play = async (installation: Installation) => {
    const before = await latestRun(installation.id);
    rowRuns.set(installation.id, before);
    setStarted(new Map(rowRuns));
    await startGame(installation.id, storedProfiler(installation.id));
  };

  const swap = (index: number, other: number) => attempt(() => swapInstallations({ index1: index, index2: other }));

  return (
    <section className="page">
      <div className="page-head">
        <h1>{t("installations.title")}</h1>
        <div className="row">
          <button type="button" onClick={() => setImporting(true)}>
            {t("import.open")}
          </button>
          <button type="button" className="primary" onClick={() => setAdding(true)}>
            {t("installations.add")}
          </button>
        </div>
      </div>
      <ErrorNotice error={error} onClose={() => setError(null)} />
      <StatusNotice status={copied} onClose={() => setCopied(null)} />
      {installations.length === 0 ? (
        <p className="muted empty">{t("installations.empty")}</p>
      ) : (
        <ul className="list" aria-label={t("installations.title")}>
          {installations.map((installation, index) => {
            const running = isRunning(launcher, installation.id);
            return (
              <li key={installation.id} className={`list-item${installation.id === currentInstallation ? " selected" : ""}`} data-running={running || undefined}>
                <InstallationIcon icon={installation.icon} name={installation.name} />
                <a className="list-main" href={`#/installations/${encodeURIComponent(installation.id)}`}>
                  <span className="list-title">{installation.name}</span>
                  <span className="muted">{installationLine(installation, t, loaderText(installation, false))}</span>
                </a>
                {running && <GameStateBadge state={launcher.gameStates[installation.id]} />}
                <div className="list-actions">
                  {running ? (
                    <button type="button" className="danger" onClick={() => void attempt(() => stopGame(installation.id))}>
                      {t("play.stop")}
                    </button>
                  ) : (
                    <button type="button" className="primary" aria-label={t("installations.playName", { name: installation.name })} onClick={() => void attempt(() => play(installation))}>
                      {t("play.play")}
                    </button>
                  )}
                  {installation.id !== currentInstallation && (
                    <button type="button" className="ghost" onClick={() => void attempt(() => setCurrentInstallation(installation.id))}>
                      {t("installations.select")}
                    </button>
                  )}
                  <button type="button" className="ghost icon" aria-label={t("common.moveUp")} disabled={index === 0} onClick={() => void swap(index, index - 1)}>
                    ↑
                  </button>
                  <button type="button" className="ghost icon" aria-label={t("common.moveDown")} disabled={index === installations.length - 1} onClick={() => void swap(index, index + 1)}>
                    ↓
                  </button>
                  <button type="button" className="ghost" onClick={() => navigate(`/installations/${encodeURIComponent(installation.id)}/settings`)}>
                    {t("common.edit")}
                  </button>
                  <button
                    type="button"
                    className="ghost"
                    onClick={() => void attempt(() => copy(installation))}
                  >
                    {t("common.copy")}
                  </button>
                  <button type="button" className="ghost danger-text" onClick={() => setRemoving(installation)}>
                    {t("common.remove")}
                  </button>
                </div>
                {started.has(installation.id) && <RowFailure installation={installation} since={started.get(installation.id) ?? 0} />}
              </li>
            );
          })}
        </ul>
      )}
      {adding && <AddInstallationDialog onClose={() => setAdding(false)} />}
      {importing && <ImportDialog onClose={() => setImporting(false)} />}
      {removing && (
        <ConfirmDialog
          title={t("installations.removeTitle")}
          text={t("installations.removeText", { name: removing.name })}
          confirmLabel={t("common.remove")}
          onCancel={() => setRemoving(null)}
          onConfirm={() => {
            const id = removing.id;
            setRemoving(null);
            void attempt(() => removeInstallation(id));
          }}
        />
      )}
    </section>
  );
}
