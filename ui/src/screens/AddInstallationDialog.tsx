// The dialog that makes a new installation: a name, a game version, a mod loader (with its
// version and OptiFine) and an icon.
import { useEffect, useId, useRef, useState } from "react";
import { addInstallation, getInstallationIconList, setCurrentInstallation } from "../commands/installations";
import { useT } from "../i18n/i18n";
import { useLauncher } from "../state/launcher";
import { useGameVersions } from "../state/versions";
import type { GameVersion, Image } from "../state/types";
import { Field, ErrorText } from "../components/Field";
import { Dialog } from "../components/Dialog";
import { IconPicker } from "../components/IconPicker";
import { VersionPicker } from "../components/VersionPicker";
import { LoaderPicker, type LoaderChoice } from "../components/LoaderPicker";

/** The installation's form of a version list type: "old_beta" becomes "OldBeta". */
export function installationVersionType(listType: string): string {
  return listType
    .split("_")
    .map((part) => part.charAt(0).toUpperCase() + part.slice(1).toLowerCase())
    .join("");
}

/** The installation record's loader fields for a choice. */
export function loaderFields(choice: LoaderChoice) {
  return {
    modloader: choice.loader ? { type: choice.loader, version: choice.loaderVersion } : null,
    optifine: choice.optifine,
  };
}

export function AddInstallationDialog({ onClose }: { onClose: () => void }) {
  const t = useT();
  const titleId = useId();
  const { reloadInstallations, config } = useLauncher();
  const versionList = useGameVersions();
  const [icons, setIcons] = useState<Image[]>([]);
  const [name, setName] = useState("");
  const [version, setVersion] = useState<GameVersion | null>(null);
  const [loader, setLoader] = useState<LoaderChoice>({ loader: null, loaderVersion: null, optifine: null });
  const [icon, setIcon] = useState<Image | null>(null);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<unknown>(null);
  // The installation made here, whose link (its row, Home's card) takes the focus afterwards.
  const made = useRef<string | null>(null);

  useEffect(() => {
    getInstallationIconList().then(setIcons, () => setIcons([]));
  }, []);
  // The newest release is offered first, once the list is there.
  useEffect(() => {
    if (versionList.status === "ready" && !version) setVersion(versionList.versions.find((v) => v.type === "release") ?? versionList.versions[0] ?? null);
  }, [version, versionList]);

  const game = config?.minecraft_settings ?? {};
  const loaderReady = !loader.loader || Boolean(loader.loaderVersion);

  // A refused installation keeps the dialog and what was chosen in it, with the reason.
  const submit = async () => {
    if (!version) return;
    setSaving(true);
    setError(null);
    try {
      const created = await addInstallation({
          id: "",
          name: name.trim() || version.id,
          version: version.id,
          version_type: installationVersionType(version.type),
          icon,
          ...loaderFields(loader),
          java_settings: {},
          window_settings: {},
          other_settings: {},
          played_time: 0,
          create_time: Date.now(),
          last_launch_time: 0,
      });
      made.current = created.id;
      // The installation just made is the one the player means to play next.
      await setCurrentInstallation(created.id).catch(() => {});
      await reloadInstallations();
      onClose();
    } catch (failure) {
      setError(failure);
      setSaving(false);
    }
  };

  return (
    <Dialog
      labelledBy={titleId}
      onClose={onClose}
      onSubmit={() => void submit()}
      returnTo={() => (made.current === null ? null : `main a[href="#/installations/${CSS.escape(encodeURIComponent(made.current))}"]`)}
      className="dialog wide"
      actions={
        <>
          <button type="button" onClick={onClose}>
            {t("common.cancel")}
          </button>
          <button type="submit" className="primary" disabled={!version || !loaderReady || saving}>
            {t("installations.create")}
          </button>
        </>
      }
    >
      <h2 id={titleId}>{t("installations.addTitle")}</h2>
      <Field label={t("installation.name")}>
        <input autoFocus value={name} placeholder={version?.id ?? ""} onChange={(e) => setName(e.target.value)} name="name" />
      </Field>
      <VersionPicker
        list={versionList}
        value={version?.id ?? ""}
        onChange={(chosen) => {
          setVersion(chosen);
          setLoader((current) => ({ ...current, loaderVersion: null, optifine: null }));
        }}
        showSnapshots={Boolean(game.show_snapshots)}
        showOld={Boolean(game.show_old_releases)}
      />
      {version && <LoaderPicker gameVersion={version.id} value={loader} onChange={setLoader} />}
      {icons.length > 0 && <IconPicker icons={icons} value={icon} onChange={setIcon} />}
      {error !== null && (
        <div className="danger-text" role="alert">
          <ErrorText error={error} fallback="installations.createFailed" />
        </div>
      )}
    </Dialog>
  );
}
