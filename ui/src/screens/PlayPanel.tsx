// The play button of one installation: Play, or Stop while its game is being prepared or runs
// (also after it has loaded), its state and install progress, and the failure of its own latest
// run (where `showsRun` lets it: a card may show only the runs it started itself).
import { useState } from "react";
import { startGame, stopGame } from "../commands/game";
import { storedProfiler } from "../state/profiler";
import { useT } from "../i18n/i18n";
import { isRunning, useLauncher } from "../state/launcher";
import { dismissError, isDismissed, useGameError } from "../state/gameOutput";
import type { Installation } from "../state/types";
import { ProgressBar } from "../components/ProgressBar";
import { ErrorNotice, Notice } from "../components/Field";
import { forgetPackRestored, usePackRestored } from "../state/packRestored";
import { GameStateBadge } from "../components/GameStateBadge";
import { CrashNotice } from "./CrashNotice";

export function PlayPanel({ installation, showsRun, onStart }: { installation: Installation; showsRun?: (run: number) => boolean; onStart?: (heldRun: number) => void }) {
  const t = useT();
  const launcher = useLauncher();
  const { gameStates, progress } = launcher;
  const output = useGameError(installation.id);
  const [callError, setCallError] = useState<unknown>(null);
  const state = gameStates[installation.id];
  const running = isRunning(launcher, installation.id);
  // The pack put back from the offer; a card that shows only its own runs says nothing of it.
  const restored = usePackRestored(installation);

  const run = async (command: "start" | "stop") => {
    setCallError(null);
    if (command === "start") {
      onStart?.(output.run);
      forgetPackRestored(installation.id);
    }
    try {
      await (command === "start" ? startGame(installation.id, storedProfiler(installation.id)) : stopGame(installation.id));
    } catch (error) {
      setCallError(error);
    }
  };
  const showError = output.error !== null && !isDismissed(installation.id, output) && (showsRun?.(output.run) ?? true);

  return (
    <div className="play-panel">
      <div className="row">
        {running ? (
          <button type="button" className="danger large" onClick={() => void run("stop")}>
            {t("play.stop")}
          </button>
        ) : (
          <button type="button" className="primary large" onClick={() => void run("start")}>
            {t("play.play")}
          </button>
        )}
        {running && <GameStateBadge state={state} />}
      </div>
      {state && progress && <ProgressBar progress={progress} />}
      {restored && !showsRun && (
        <Notice kind="info" onClose={() => forgetPackRestored(installation.id)} closeLabel={t("common.close")}>
          {restored.version ? t("rollback.restoredTo", { modpack: restored.modpack, name: installation.name, version: restored.version }) : t("rollback.restoredBack", { modpack: restored.modpack, name: installation.name })}
        </Notice>
      )}
      {showError && <CrashNotice installation={installation} failure={output} onClose={() => dismissError(installation.id, output)} />}
      <ErrorNotice error={callError} onClose={() => setCallError(null)} />
    </div>
  );
}
