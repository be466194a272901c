// After a modpack update that failed (or whose game crashed), the offer to go back to the
// snapshot taken before it, or to keep the update; it names the worlds that go back with it.
import { useEffect, useState } from "react";
import { listen } from "../bridge/client";
import { dismissModpackRollback, listSnapshots, pendingModpackRollbacks } from "../commands/installations";
import { restoreInstallation } from "../state/snapshots";
import { linkedModpack } from "../commands/modpacks";
import { useI18n } from "../i18n/i18n";
import { useLauncher } from "../state/launcher";
import type { PendingRollback } from "../state/types";
import { Dialog } from "../components/Dialog";
import { ErrorText } from "../components/Field";
import { restoredWorlds } from "./snapshotWorlds";
import { notePackRestored } from "../state/packRestored";

export function RollbackOffer() {
  const { t, language } = useI18n();
  const { reloadInstallations } = useLauncher();
  const [offer, setOffer] = useState<PendingRollback | null>(null);
  // The offered snapshot's worlds; null until the list has come.
  const [worlds, setWorlds] = useState<string[] | null>(null);
  // The pack version the offered snapshot holds (its label), for an offer that names none.
  const [label, setLabel] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);

  useEffect(() => {
    // At start the first update whose game crashed since; later every failure as it happens.
    void pendingModpackRollbacks().then(
      (pending) => setOffer((current) => current ?? pending.find((entry) => entry.crashed_at != null) ?? null),
      () => {},
    );
    return listen("modpack:update_failed", (pending: PendingRollback) => setOffer(pending));
  }, []);

  useEffect(() => {
    setWorlds(null);
    setLabel(null);
    if (!offer) return;
    let current = true;
    void listSnapshots(offer.installation_id).then(
      (snapshots) => {
        if (!current) return;
        const offered = snapshots.find((snapshot) => snapshot.id === offer.snapshot_id);
        setWorlds(offered?.worlds ?? []);
        setLabel(offered?.label ?? null);
      },
      () => {},
    );
    return () => {
      current = false;
    };
  }, [offer]);

  if (!offer) return null;
  const answer = async (work: () => Promise<unknown>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
      setOffer(null);
    } catch (failure) {
      setError(failure);
    } finally {
      setBusy(false);
    }
  };
  const restore = () =>
    answer(async () => {
      await restoreInstallation({ id: offer.installation_id, snapshotId: offer.snapshot_id });
      const record = (await reloadInstallations()).find((installation) => installation.id === offer.installation_id);
      const versionId = (record && linkedModpack(record)?.version_id) ?? null;
      notePackRestored({ installation: offer.installation_id, modpack: offer.modpack_name, version: offer.from_version || label, versionId });
    });
  const keep = () => answer(() => dismissModpackRollback(offer.installation_id));
  const versions = offer.from_version && offer.to_version ? t("rollback.versions", { from: offer.from_version, to: offer.to_version }) : "";

  return (
    <Dialog
      role="alertdialog"
      labelledBy="rollback-title"
      describedBy="rollback-text"
      onClose={busy ? undefined : () => void keep()}
      actions={
        <>
          <button type="button" autoFocus disabled={busy} onClick={() => void keep()}>
            {t("rollback.keep")}
          </button>
          <button type="button" className="primary" disabled={busy} onClick={() => void restore()}>
            {t("rollback.restore")}
          </button>
        </>
      }
    >
      <h2 id="rollback-title">{t("rollback.title")}</h2>
      <p id="rollback-text">
        {t(offer.crashed_at != null ? "rollback.crashed" : "rollback.failed", { name: offer.installation_name, modpack: offer.modpack_name })}
        {versions && ` ${versions}`}
        {worlds && ` ${restoredWorlds(t, language, worlds)}`}
      </p>
      {offer.failure && (
        <div className="muted">
          <ErrorText error={offer.failure} fallback="rollback.failure" />
        </div>
      )}
      {error !== null && (
        <div className="danger-text" role="alert">
          <ErrorText error={error} />
        </div>
      )}
    </Dialog>
  );
}
