// An installation's home: play with progress and states, the game output, and its snapshots.
import { useCallback, useEffect, useState } from "react";
import { call } from "../bridge/client";
import { useI18n } from "../i18n/i18n";
import { useLauncher } from "../state/launcher";
import { useAction } from "../state/useAction";
import type { Installation, Snapshot } from "../state/types";
import { PlayPanel } from "./PlayPanel";
import { ErrorNotice } from "../components/Field";
import { formatBytes, formatDuration } from "../format";

export default function InstallationHomePage({ installation }: { installation: Installation }) {
  const { t, language } = useI18n();
  const { gameLog } = useLauncher();
  const [snapshots, setSnapshots] = useState<Snapshot[] | null>(null);

  const reload = useCallback(() => {
    call<Snapshot[]>("list_installation_snapshots", { id: installation.id }).then(setSnapshots, () => setSnapshots(null));
  }, [installation.id]);
  useEffect(reload, [reload]);
  const { error, setError, act } = useAction(reload);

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
      <div className="card">
        <h2>{t("snapshots.title")}</h2>
        {snapshots === null ? (
          <p className="muted">{t("common.unavailable")}</p>
        ) : snapshots.length === 0 ? (
          <p className="muted">{t("snapshots.empty")}</p>
        ) : (
          <ul className="list">
            {snapshots.map((snapshot) => (
              <li key={snapshot.id} className="list-item">
                <div className="list-main">
                  <span className="list-title">{snapshot.label || snapshot.reason}</span>
                  <span className="muted">
                    {new Date(snapshot.created_at).toLocaleString(language)} · {snapshot.version} · {formatBytes(snapshot.size_bytes, language)}
                  </span>
                </div>
                <div className="list-actions">
                  <button type="button" className="ghost" onClick={() => void act(() => call("restore_installation_snapshot", { id: installation.id, snapshotId: snapshot.id }))}>
                    {t("snapshots.restore")}
                  </button>
                  <button type="button" className="ghost danger-text" onClick={() => void act(() => call("delete_installation_snapshot", { id: installation.id, snapshotId: snapshot.id }))}>
                    {t("common.delete")}
                  </button>
                </div>
              </li>
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}
