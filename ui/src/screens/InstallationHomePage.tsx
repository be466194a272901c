// An installation's home: play with progress and states, the game output, and its snapshots.
import { call } from "../bridge/client";
import { useI18n } from "../i18n/i18n";
import { useLauncher } from "../state/launcher";
import { useAction } from "../state/useAction";
import type { Installation } from "../state/types";
import { PlayPanel } from "./PlayPanel";
import { SnapshotsCard } from "./SnapshotsCard";
import { ErrorNotice } from "../components/Field";
import { formatDuration } from "../format";

export default function InstallationHomePage({ installation }: { installation: Installation }) {
  const { t, language } = useI18n();
  const { gameLog } = useLauncher();
  const { error, setError, act } = useAction();

  return (
    <div className="stack">
      <div className="card">
        <PlayPanel installation={installation} />
        <dl className="facts">
          <dt>{t("installation.playedTime")}</dt>
          <dd>{t("installation.hours", { hours: formatDuration(installation.played_time, language) })}</dd>
          <dt>{t("installation.modloader")}</dt>
          <dd>{installation.modloader ? `${installation.modloader.type} ${installation.modloader.version}` : t("installation.vanilla")}</dd>
        </dl>
        <button type="button" className="ghost" onClick={() => void act(() => call("open_installation_dir", { id: installation.id }))}>
          {t("installation.openFolder")}
        </button>
      </div>
      <ErrorNotice text={error} onClose={() => setError(null)} />
      <div className="card">
        <h2>{t("installation.output")}</h2>
        <pre className="log small" data-testid="game-output" tabIndex={0}>
          {gameLog.length ? gameLog.slice(-200).join("\n") : t("console.empty")}
        </pre>
      </div>
      <SnapshotsCard installation={installation} />
    </div>
  );
}
