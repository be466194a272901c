// The play button of one installation with its launch state, install progress, error and stop.
import { useState } from "react";
import { call, CallError } from "../bridge/client";
import { useT } from "../i18n/i18n";
import type { MessageKey } from "../i18n/locales/ru-RU";
import { errorText, useLauncher } from "../state/launcher";
import type { Installation } from "../state/types";
import { ProgressBar } from "../components/ProgressBar";
import { ErrorNotice, Notice } from "../components/Field";

const STATE_KEYS: Record<string, MessageKey> = {
  downloading: "play.state.downloading",
  processing: "play.state.processing",
  running: "play.state.running",
};

export function PlayPanel({ installation }: { installation: Installation }) {
  const t = useT();
  const { gameStates, progress, gameError, dismissError } = useLauncher();
  const [callError, setCallError] = useState<string | null>(null);
  const state = gameStates[installation.id];
  const busy = state !== undefined;

  const run = async (command: "start_minecraft" | "stop_minecraft") => {
    setCallError(null);
    try {
      await call(command, { installation: installation.id });
    } catch (error) {
      setCallError(error instanceof CallError && error.status === 404 ? t("common.unavailable") : errorText(error));
    }
  };

  return (
    <div className="play-panel">
      <div className="row">
        {busy ? (
          <button type="button" className="danger large" onClick={() => void run("stop_minecraft")}>
            {t("play.stop")}
          </button>
        ) : (
          <button type="button" className="primary large" onClick={() => void run("start_minecraft")}>
            {t("play.play")}
          </button>
        )}
        {state && (
          <span className="badge" data-testid="game-state">
            {t(STATE_KEYS[state.toLowerCase()] ?? "play.state.other", { state })}
          </span>
        )}
      </div>
      {busy && progress && <ProgressBar progress={progress} />}
      {gameError && (
        <Notice kind="error" onClose={dismissError} closeLabel={t("common.close")}>
          <strong>{t("play.gameError")}</strong> {gameError}
        </Notice>
      )}
      <ErrorNotice text={callError} onClose={() => setCallError(null)} />
    </div>
  );
}
