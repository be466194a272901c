// A linked installation's modpack: pick a version, see what the update would change (added,
// updated and removed files, the size of the saves) before it updates or reinstalls, and unlink.
import { useEffect, useState } from "react";
import { useI18n } from "../i18n/i18n";
import { useLauncher } from "../state/launcher";
import { asProgress, useDownload } from "../state/downloads";
import type { Installation } from "../state/types";
import { applyModpackUpdate, linkedModpack, planModpackUpdate, reinstallModpack, unlinkModpack, type FileChange, type SkippedPackFile, type UpdatePlan } from "../commands/modpacks";
import { cancelDownload, projectVersions, type ProjectVersion } from "../commands/contentSearch";
import { ErrorNotice, Toggle } from "../components/Field";
import { ProgressBar } from "../components/ProgressBar";
import { ConfirmDialog } from "../components/ConfirmDialog";
import { SkippedPackFiles } from "../components/SkippedPackFiles";
import { WebLink } from "../components/WebLink";
import { formatBytes } from "../format";
import { snapshotsChanged } from "../state/snapshots";

function ChangeList({ title, changes }: { title: string; changes: FileChange[] }) {
  if (changes.length === 0) return null;
  return (
    <div>
      <h4>
        {title} ({changes.length})
      </h4>
      <ul className="list compact plan-list">
        {changes.map((change) => (
          <li key={change.filename} className="list-item">
            <span>{change.name || change.filename}</span>
            <span className="muted">{[change.from_version ?? change.from_label, change.to_version].filter(Boolean).join(" → ")}</span>
          </li>
        ))}
      </ul>
    </div>
  );
}

export function ModpackCard({ installation }: { installation: Installation }) {
  const { t, language } = useI18n();
  const { reloadInstallations, config } = useLauncher();
  const pack = linkedModpack(installation);
  const progress = useDownload(installation.id);
  const [versions, setVersions] = useState<ProjectVersion[] | null>(null);
  const [target, setTarget] = useState<string>("");
  const [plan, setPlan] = useState<UpdatePlan | null>(null);
  const [backupSaves, setBackupSaves] = useState(true);
  const [busy, setBusy] = useState<"plan" | "update" | "reinstall" | null>(null);
  // What the last update or reinstall did, for the version it left the pack at: once the pack is
  // at another version (a restored snapshot), the words no longer hold.
  const [done, setDone] = useState<{ text: string; versionId?: string; skipped?: SkippedPackFile[] } | null>(null);
  const [unlinking, setUnlinking] = useState(false);
  const [reinstalling, setReinstalling] = useState(false);
  const [error, setError] = useState<unknown>(null);

  useEffect(() => {
    if (!pack) return;
    let live = true;
    projectVersions(pack.source, pack.project_id).then(
      (list) => {
        if (!live) return;
        setVersions(list);
        setTarget(list[0]?.id ?? pack.version_id);
      },
      () => live && setVersions([]),
    );
    return () => void (live = false);
  }, [pack?.source, pack?.project_id, pack?.version_id]);

  if (!pack) return null;
  const run = async (step: "plan" | "update" | "reinstall", work: () => Promise<unknown>) => {
    setBusy(step);
    setError(null);
    setDone(null);
    try {
      await work();
    } catch (failure) {
      setError(failure);
    } finally {
      setBusy(null);
    }
  };
  const showPlan = () => run("plan", async () => setPlan(await planModpackUpdate(installation.id, target || undefined)));
  const update = () =>
    run("update", async () => {
      // Failed or not, the plan was made for the state before: a failed update rolls back, and
      // its plan would offer the same update again as if nothing had happened. Rolled back, the
      // pack is still at its version, and the picker says so. Either way the update took a
      // snapshot first.
      const updated = await applyModpackUpdate(installation.id, plan?.target_version_id ?? (target || undefined), backupSaves)
        .catch((failure) => {
          setTarget(pack.version_id);
          throw failure;
        })
        .finally(() => {
          setPlan(null);
          snapshotsChanged(installation.id);
        });
      setDone({ text: t("modpack.updated"), versionId: linkedModpack(updated)?.version_id, skipped: updated.skipped_files });
      await reloadInstallations();
    });
  const reinstall = () =>
    run("reinstall", async () => {
      const reinstalled = await reinstallModpack(installation.id, pack.version_id).finally(() => snapshotsChanged(installation.id));
      setPlan(null);
      setDone({ text: t("modpack.reinstalled"), versionId: linkedModpack(reinstalled)?.version_id, skipped: reinstalled.skipped_files });
      await reloadInstallations();
    });

  return (
    <div className="card stack" data-testid="modpack-card">
      <h2>{t("modpack.linked")}</h2>
      <p>
        <WebLink href={pack.website_url}>{pack.name}</WebLink>
        {pack.version_number ? ` · ${t("modpack.version", { version: pack.version_number })}` : ""}
        {pack.author ? ` · ${t("addContent.by", { author: pack.author })}` : ""}
      </p>
      <div className="row">
        <label className="field">
          <span className="field-label">{t("modpack.targetVersion")}</span>
          <select value={target} onChange={(e) => { setTarget(e.target.value); setPlan(null); }} disabled={!versions || versions.length === 0}>
            {(versions ?? []).map((version) => (
              <option key={version.id} value={version.id}>
                {version.version_number || version.name}
                {version.id === pack.version_id ? ` (${t("modpack.current")})` : ""}
              </option>
            ))}
          </select>
        </label>
        <button type="button" className="primary" disabled={busy !== null} onClick={() => void showPlan()}>
          {t("modpack.showPlan")}
        </button>
        <button type="button" disabled={busy !== null} onClick={() => setReinstalling(true)}>
          {t("modpack.reinstall")}
        </button>
        <button type="button" className="ghost danger-text" disabled={busy !== null} onClick={() => setUnlinking(true)}>
          {t("modpack.unlink")}
        </button>
      </div>
      {busy && progress && <ProgressBar progress={asProgress(progress)} />}
      {busy && (
        <div className="row">
          <span className="muted">{t(busy === "plan" ? "modpack.planning" : "modpack.updating")}</span>
          <button type="button" onClick={() => void cancelDownload(installation.id).catch(setError)}>
            {t("common.cancel")}
          </button>
        </div>
      )}
      {done && done.versionId === pack.version_id && (
        <>
          <p role="status" className="status-text">
            {done.text}
          </p>
          <SkippedPackFiles files={done.skipped} />
        </>
      )}
      <ErrorNotice error={error} fallback="modpack.failed" onClose={() => setError(null)} />
      {plan && (
        <section className="stack" aria-label={t("modpack.plan")} data-testid="modpack-plan">
          <h3>{t("modpack.planTitle", { from: plan.current_version_number ?? plan.current_version_id, to: plan.target_version_number ?? plan.target_version_id })}</h3>
          {plan.current_mc_version !== plan.target_mc_version && <p>{t("modpack.gameVersionChange", { from: plan.current_mc_version, to: plan.target_mc_version })}</p>}
          <p>{t("modpack.counts", { added: plan.added.length, updated: plan.updated.length, removed: plan.removed.length })}</p>
          <ChangeList title={t("modpack.added")} changes={plan.added} />
          <ChangeList title={t("modpack.updatedFiles")} changes={plan.updated} />
          <ChangeList title={t("modpack.removed")} changes={plan.removed} />
          <p>{t("modpack.saves", { size: formatBytes(plan.saves_size_bytes, language) })}</p>
          <Toggle label={t("modpack.backupSaves")} checked={backupSaves} onChange={setBackupSaves} />
          <div className="row">
            <button type="button" className="primary" disabled={busy !== null} onClick={() => void update()}>
              {t("modpack.update")}
            </button>
            <button type="button" className="ghost" onClick={() => setPlan(null)}>
              {t("common.cancel")}
            </button>
          </div>
        </section>
      )}
      {reinstalling && (
        <ConfirmDialog
          title={t("modpack.reinstallTitle")}
          text={`${t("modpack.reinstallText", { pack: pack.name, name: installation.name })}${config?.create_snapshots === false ? "" : ` ${t("modpack.reinstallSnapshot")}`}`}
          confirmLabel={t("modpack.reinstall")}
          onCancel={() => setReinstalling(false)}
          onConfirm={() => {
            setReinstalling(false);
            void reinstall();
          }}
        />
      )}
      {unlinking && (
        <ConfirmDialog
          title={t("modpack.unlinkTitle")}
          text={t("modpack.unlinkText", { name: pack.name })}
          confirmLabel={t("modpack.unlink")}
          onCancel={() => setUnlinking(false)}
          onConfirm={() => {
            setUnlinking(false);
            void unlinkModpack(installation.id).then(reloadInstallations, setError);
          }}
        />
      )}
    </div>
  );
}
