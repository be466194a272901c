// At start, when the setting asks for it: a newer launcher is offered with its notes (shown as
// text); the update downloads with its progress and the launcher starts again through the shell.
// «Later» is kept for that version by the launcher (`put_off_update`), so that no page offers it
// again, the window's or any browser's, until a newer one comes. A copy of the launcher that
// cannot replace itself says so instead of offering an install that fails.
import { useEffect, useId, useState } from "react";
import { listen } from "../bridge/client";
import { useI18n } from "../i18n/i18n";
import { useLauncher } from "../state/launcher";
import { checkForUpdate, downloadAndInstallUpdate, getPutOffUpdate, putOffUpdate, restartLauncher, updaterInstallSupport, type InstallSupport, type UpdateInfo, type UpdateProgress } from "../commands/updates";
import { Dialog } from "../components/Dialog";
import { ErrorText } from "../components/Field";
import { ProgressBar } from "../components/ProgressBar";

/** Where a page kept the version it put off before the launcher kept it for every page. */
const PAGE_LATER_KEY = "update-later";

function pageLater(): string | null {
  try {
    return localStorage.getItem(PAGE_LATER_KEY);
  } catch {
    return null;
  }
}

function forgetPageLater() {
  try {
    localStorage.removeItem(PAGE_LATER_KEY);
  } catch {
    // Read again next time, and handed over then.
  }
}

/** Whether `version` is put off. A version this page put off in its own storage goes to the
 * launcher when it keeps none (never over a later one it keeps). */
async function putOff(version: string): Promise<boolean> {
  const mine = pageLater();
  let kept = await getPutOffUpdate().catch(() => undefined);
  if (mine && kept === null) {
    await putOffUpdate(mine).then(
      () => {
        kept = mine;
        forgetPageLater();
      },
      () => {},
    );
  } else if (mine && kept !== undefined) {
    forgetPageLater();
  }
  return kept === version || mine === version;
}

export function UpdateDialog() {
  const { t } = useI18n();
  const { config } = useLauncher();
  const titleId = useId();
  const [offer, setOffer] = useState<UpdateInfo | null>(null);
  const [progress, setProgress] = useState<UpdateProgress | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const [support, setSupport] = useState<InstallSupport>("supported");
  const wanted = config !== null && config.network_settings?.check_updates !== false;

  useEffect(() => {
    if (!wanted) return;
    let live = true;
    void (async () => {
      const found = await checkForUpdate().catch(() => null);
      if (!live || !found || (await putOff(found.version)) || !live) return;
      const can = await updaterInstallSupport().catch((): InstallSupport => "supported");
      if (!live) return;
      setSupport(can);
      setOffer(found);
    })();
    return () => void (live = false);
  }, [wanted]);
  useEffect(() => listen("updater://progress", (payload: UpdateProgress) => setProgress(payload)), []);

  if (!offer) return null;
  // A launcher that cannot keep it offers the version again at the next start.
  const later = () => {
    void putOffUpdate(offer.version).catch(() => {});
    setOffer(null);
  };
  const install = async () => {
    setBusy(true);
    setError(null);
    setProgress(null);
    try {
      await downloadAndInstallUpdate();
      await restartLauncher();
    } catch (failure) {
      setError(failure);
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog
      labelledBy={titleId}
      onClose={busy ? undefined : later}
      actions={
        <>
          <button type="button" disabled={busy} onClick={later}>
            {t("update.later")}
          </button>
          {support === "supported" && (
            <button type="button" className="primary" disabled={busy} onClick={() => void install()}>
              {t("update.install")}
            </button>
          )}
        </>
      }
    >
      <h2 id={titleId}>{t("update.title", { version: offer.version })}</h2>
      {support === "supported" ? <p>{t("update.text", { current: offer.currentVersion, version: offer.version })}</p> : <p role="note">{t(support === "readOnlyMount" ? "update.readOnlyMount" : "update.notAnAppImage")}</p>}
      {offer.notes && <div className="release-notes">{offer.notes}</div>}
      {busy && progress && (
        <ProgressBar progress={{ max_value: progress.contentLength ?? 0, current_value: progress.downloaded, current_item: null, phase: "downloading" }} />
      )}
      {busy && !progress && <p className="muted">{t("update.starting")}</p>}
      {error !== null && (
        <div className="danger-text" role="alert">
          <ErrorText error={error} fallback="update.failed" />
        </div>
      )}
    </Dialog>
  );
}
