// An installation's overview: play or stop with progress and state, its own game output and
// error, the console window, its folder and its snapshots.
import { openInstallationDir } from "../commands/installations";
import { useI18n } from "../i18n/i18n";
import { useAction } from "../state/useAction";
import { useGameOutput } from "../state/gameOutput";
import type { InstallationTabProps } from "../screen";
import { PlayPanel } from "./PlayPanel";
import { SnapshotsCard } from "./SnapshotsCard";
import { ModpackCard } from "./ModpackCard";
import { ErrorNotice } from "../components/Field";
import { LogView } from "../components/LogView";
import { formatPlayTime } from "../format";
import { openConsole } from "../consoleWindow";

/** The installation's game output: the only part of the overview a new line draws again. */
function InstallationOutput({ id }: { id: string }) {
  const { t } = useI18n();
  const output = useGameOutput(id);
  return <LogView lines={output.lines} label={t("installation.output")} height={220} empty={t("console.empty")} testId="game-output" />;
}

export default function InstallationHomePage({ installation }: InstallationTabProps) {
  const { t, language } = useI18n();
  const { error, setError, act } = useAction();
  const loader = installation.modloader ? `${installation.modloader.type} ${installation.modloader.version ?? ""}`.trim() : t("installation.vanilla");

  return (
    <div className="stack">
      <div className="card">
        <PlayPanel installation={installation} />
        <dl className="facts">
          <dt>{t("installation.playedTime")}</dt>
          <dd data-testid="played-time">{formatPlayTime(installation.played_time, language, t)}</dd>
          <dt>{t("installation.modloader")}</dt>
          <dd>
            {loader}
            {installation.optifine ? ` + OptiFine ${installation.optifine.type} ${installation.optifine.patch}` : ""}
          </dd>
        </dl>
        <div className="row">
          <button type="button" onClick={() => openConsole(installation.id, installation.name)}>
            {t("installation.openConsole")}
          </button>
          <button type="button" className="ghost" onClick={() => void act(() => openInstallationDir(installation.id))}>
            {t("installation.openFolder")}
          </button>
        </div>
      </div>
      <ErrorNotice error={error} fallback="errors.openFailed" onClose={() => setError(null)} />
      <div className="card">
        <h2>{t("installation.output")}</h2>
        <InstallationOutput id={installation.id} />
      </div>
      <ModpackCard installation={installation} />
      <SnapshotsCard installation={installation} />
    </div>
  );
}
