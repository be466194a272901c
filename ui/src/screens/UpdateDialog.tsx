// At start, when the setting asks for it: a newer launcher is offered with its notes (shown as
// text); the update downloads with its progress and the launcher starts again through the shell.
// «Later» is kept for that version in the page's own storage (the launcher's settings have no
// place for it), so that page offers it again only for a newer one: the window keeps its storage
// across starts, a browser tab has the browser's. A copy of the launcher that cannot replace
// itself says so instead of offering an install that fails.
import { useEffect, useId, useState } from "react";
import { listen } from "../bridge/client";
import { useI18n } from "../i18n/i18n";
import { useLauncher } from "../state/launcher";
import { checkForUpdate, downloadAndInstallUpdate, restartLauncher, updaterInstallSupport, type InstallSupport, type UpdateInfo, type UpdateProgress } from "../commands/updates";
import { Dialog } from "../components/Dialog";
import { ErrorText } from "../components/Field";
import { ProgressBar } from "../components/ProgressBar";

/** The storage key of the version whose offer the player put off; the window hands a version
 * put off by a launcher that kept it in its settings over under this key. */
const LATER_KEY = "update-later";

function putOff(version: string): boolean {
  try {
    return localStorage.getItem(LATER_KEY) === version;
  } catch {
    return false;
  }
}

function rememberLater(version: string) {
  try {
    localStorage.setItem(LATER_KEY, version);
  } catch {
    // A storage that keeps nothing asks again next time.
  }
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
      if (!live || !found || putOff(found.version)) return;
      const can = await updaterInstallSupport().catch((): InstallSupport => "supported");
      if (!live) return;
      setSupport(can);
      setOffer(found);
    })();
    return () => void (live = false);
  }, [wanted]);
  useEffect(() => listen("updater://progress", (payload: UpdateProgress) => setProgress(payload)), []);

  if (!offer) return null;
  const later = () => {
    rememberLater(offer.version);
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
