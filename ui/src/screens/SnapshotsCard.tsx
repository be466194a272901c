// An installation's snapshots: restore one (after a question: later changes are lost, but only
// in the worlds the snapshot holds; it names them) or delete it
// (after a question too: it may be the only copy of the worlds it holds).
// Snapshots are taken before a modpack update or reinstall while the setting asks for them; the
// card says so, as the launcher offers no way to take one by hand.
import { useCallback, useEffect, useState } from "react";
import { deleteSnapshot, listSnapshots } from "../commands/installations";
import { useI18n } from "../i18n/i18n";
import type { MessageKey } from "../i18n/locales/ru-RU";
import { useLauncher } from "../state/launcher";
import { useAction } from "../state/useAction";
import { restoreInstallation, useSnapshotChanges } from "../state/snapshots";
import type { Installation, Snapshot } from "../state/types";
import { ConfirmDialog } from "../components/ConfirmDialog";
import { ErrorNotice, Notice } from "../components/Field";
import { formatBytes } from "../format";
import { restoredWorlds } from "./snapshotWorlds";

const REASONS: Record<string, MessageKey> = { modpack_update: "snapshots.reason.modpack_update", modpack_reinstall: "snapshots.reason.modpack_reinstall" };

export function SnapshotsCard({ installation }: { installation: Installation }) {
  const { t, language } = useI18n();
  const { reloadInstallations, config } = useLauncher();
  const [snapshots, setSnapshots] = useState<Snapshot[] | null>(null);
  const [restoring, setRestoring] = useState<Snapshot | null>(null);
  const [deleting, setDeleting] = useState<Snapshot | null>(null);
  const [restored, setRestored] = useState(false);

  // A new record of the installation may come with a snapshot taken (an update) or used (a
  // restore from the rollback offer), so each one reads the list again; so does an update or
  // reinstall that ended, which may leave the record as it was.
  const changes = useSnapshotChanges(installation.id);
  const reload = useCallback(() => {
    listSnapshots(installation.id).then(setSnapshots, () => setSnapshots(null));
  }, [installation, changes]);
  useEffect(reload, [reload]);
  const { error, setError, act } = useAction(reload);

  // Why it was taken, then its label (the modpack version it holds).
  const title = (snapshot: Snapshot) =>
    [REASONS[snapshot.reason] ? t(REASONS[snapshot.reason]) : snapshot.reason, snapshot.label].filter(Boolean).join(" · ");
  const when = (snapshot: Snapshot) => new Date(snapshot.created_at).toLocaleString(language);
  // Two snapshots of one version differ by their time.
  const listTitle = (snapshot: Snapshot) => `${title(snapshot)} · ${when(snapshot)}`;
  const restore = (snapshot: Snapshot) => {
    setRestoring(null);
    setRestored(false);
    void act(async () => {
      await restoreInstallation({ id: installation.id, snapshotId: snapshot.id });
      setRestored(true);
      // The restore writes the snapshot's version and loader back into the installation.
      await reloadInstallations();
    });
  };

  return (
    <div className="card" data-testid="snapshots">
      <h2>{t("snapshots.title")}</h2>
      <p className="muted">{t(config?.create_snapshots === false ? "snapshots.whenOff" : "snapshots.when")}</p>
      <ErrorNotice error={error} fallback="snapshots.failed" onClose={() => setError(null)} />
      {restored && (
        <Notice kind="info" onClose={() => setRestored(false)} closeLabel={t("common.close")}>
          {t("snapshots.restored")}
        </Notice>
      )}
      {snapshots === null ? (
        <p className="muted">{t("common.unavailable")}</p>
      ) : snapshots.length === 0 ? (
        <p className="muted">{t("snapshots.empty")}</p>
      ) : (
        <ul className="list">
          {snapshots.map((snapshot) => (
            <li key={snapshot.id} className="list-item">
              <div className="list-main">
                <span className="list-title">{listTitle(snapshot)}</span>
                <span className="muted">
                  {snapshot.version} · {formatBytes(snapshot.size_bytes, language)}
                </span>
              </div>
              <div className="list-actions">
                <button type="button" className="ghost" onClick={() => setRestoring(snapshot)}>
                  {t("snapshots.restore")}
                </button>
                <button
                  type="button"
                  className="ghost danger-text"
                  aria-label={t("snapshots.deleteName", { title: listTitle(snapshot) })}
                  onClick={() => setDeleting(snapshot)}
                >
                  {t("common.delete")}
                </button>
              </div>
            </li>
          ))}
        </ul>
      )}
      {restoring && (
        <ConfirmDialog
          title={t("snapshots.restoreTitle")}
          text={`${t("snapshots.restoreText", { name: installation.name, date: when(restoring) })} ${restoredWorlds(t, language, restoring.worlds)}`}
          confirmLabel={t("snapshots.restore")}
          onCancel={() => setRestoring(null)}
          onConfirm={() => restore(restoring)}
        />
      )}
      {deleting && (
        <ConfirmDialog
          title={t("snapshots.deleteTitle")}
          text={t(deleting.includes_saves ? "snapshots.deleteTextWorlds" : "snapshots.deleteText", { title: title(deleting), date: when(deleting) })}
          confirmLabel={t("common.delete")}
          onCancel={() => setDeleting(null)}
          onConfirm={() => {
            const gone = deleting;
            setDeleting(null);
            setRestored(false);
            void act(() => deleteSnapshot({ id: installation.id, snapshotId: gone.id }));
          }}
        />
      )}
    </div>
  );
}
