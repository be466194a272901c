// An installation's own settings: name, icon, game version, mod loader (with OptiFine), memory,
// Java arguments, window, description and the profiler its games start with. Unsaved edits hold
// the route until the user decides.
import { useEffect, useState } from "react";
import { getInstallationIconList, updateInstallation } from "../commands/installations";
import { useT } from "../i18n/i18n";
import { useLauncher } from "../state/launcher";
import { useGameVersions } from "../state/versions";
import { useUnsavedChanges } from "../router";
import { useLanding } from "../landing";
import { PROFILERS, storedProfiler, storeProfiler, type Profiler } from "../state/profiler";
import type { Image, Installation, LoaderType } from "../state/types";
import type { InstallationTabProps } from "../screen";
import { Field, Toggle } from "../components/Field";
import { IconPicker } from "../components/IconPicker";
import { SubmitForm } from "../components/SubmitForm";
import { VersionPicker } from "../components/VersionPicker";
import { LoaderPicker, type LoaderChoice } from "../components/LoaderPicker";
import { SaveBar, type SaveStatus } from "./settings/SaveBar";
import { installationVersionType, loaderFields } from "./AddInstallationDialog";

function loaderChoice(installation: Installation): LoaderChoice {
  return {
    loader: (installation.modloader?.type as LoaderType | undefined) ?? null,
    loaderVersion: installation.modloader?.version ?? null,
    optifine: installation.optifine ?? null,
  };
}

export default function InstallationSettingsPage({ installation }: InstallationTabProps) {
  const t = useT();
  const { reloadInstallations, config } = useLauncher();
  const versionList = useGameVersions();
  const [draft, setDraft] = useState<Installation>(installation);
  const [status, setStatus] = useState<SaveStatus | null>(null);
  const [saved, setSaved] = useState<Installation>(installation);
  const [profiler, setProfiler] = useState<Profiler | null>(() => storedProfiler(installation.id));
  const [savedProfiler, setSavedProfiler] = useState<Profiler | null>(profiler);
  // A profiler that could not be prepared links here, to this field.
  const profilerField = useLanding<HTMLSelectElement>("profiler");
  // A change made elsewhere (a restored snapshot, a played game) shows when nothing is edited.
  const unsaved = JSON.stringify(draft) !== JSON.stringify(saved) || profiler !== savedProfiler;
  useEffect(() => {
    if (!unsaved) {
      setDraft(installation);
      setSaved(installation);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [installation]);
  // A link followed while the save is on its way waits for it rather than calling it lost.
  const [saving, setSaving] = useState(false);
  useUnsavedChanges(unsaved, saving);
  const [icons, setIcons] = useState<Image[]>([]);
  useEffect(() => {
    let live = true;
    getInstallationIconList().then((list) => live && setIcons(list), () => {});
    return () => void (live = false);
  }, []);

  const java = draft.java_settings ?? {};
  const window = draft.window_settings ?? {};
  const setJava = (patch: Partial<Installation["java_settings"]>) => setDraft({ ...draft, java_settings: { ...java, ...patch } });
  const setWindow = (patch: Partial<Installation["window_settings"]>) => setDraft({ ...draft, window_settings: { ...window, ...patch } });
  const game = config?.minecraft_settings ?? {};

  const save = async () => {
    setStatus(null);
    setSaving(true);
    try {
      await updateInstallation(draft);
      storeProfiler(installation.id, profiler);
      setSavedProfiler(profiler);
      setSaved(draft);
      await reloadInstallations();
      setStatus({ kind: "info", text: null });
    } catch (error) {
      setStatus({ kind: "error", error });
    } finally {
      setSaving(false);
    }
  };

  // The picker's own choice of a loader version, the record having none, is no edit of the
  // player's: it goes into what is saved as well, and into the form as it is by then (the list
  // may come after the player has typed).
  const fillLoaderVersion = (loader: LoaderType, version: string) => {
    const fill = (record: Installation) =>
      record.modloader?.type === loader && !record.modloader.version ? { ...record, modloader: { type: loader, version } } : record;
    setDraft(fill);
    setSaved(fill);
  };

  // Cancel drops every unsaved edit; Escape in the name field drops the rename alone.
  const cancel = () => {
    setDraft(saved);
    setProfiler(savedProfiler);
    setStatus(null);
  };

  return (
    <SubmitForm onSubmit={() => void save()}>
      <Field label={t("installation.name")}>
        <input
          value={draft.name}
          onChange={(e) => setDraft({ ...draft, name: e.target.value })}
          onKeyDown={(e) => e.key === "Escape" && setDraft({ ...draft, name: saved.name })}
          name="name"
          required
        />
      </Field>
      {icons.length > 0 && <IconPicker icons={icons} value={draft.icon} onChange={(icon) => setDraft({ ...draft, icon })} />}
      <VersionPicker
        list={versionList}
        value={draft.version}
        onChange={(version) => setDraft({ ...draft, version: version.id, version_type: installationVersionType(version.type), optifine: null })}
        showSnapshots={Boolean(game.show_snapshots)}
        showOld={Boolean(game.show_old_releases)}
      />
      <LoaderPicker gameVersion={draft.version} value={loaderChoice(draft)} onChange={(choice) => setDraft({ ...draft, ...loaderFields(choice) })} onFill={fillLoaderVersion} />
      <Field label={t("installation.description")}>
        <textarea value={draft.other_settings?.description ?? ""} onChange={(e) => setDraft({ ...draft, other_settings: { ...draft.other_settings, description: e.target.value } })} />
      </Field>
      <Field label={t("settings.java.memory")} hint={t("settings.java.memoryHint")}>
        <input type="number" min={512} step={256} value={java.xms ?? ""} onChange={(e) => setJava({ xms: e.target.value ? Number(e.target.value) : null })} />
      </Field>
      <Field label={t("settings.java.args")}>
        <input value={java.java_args ?? ""} onChange={(e) => setJava({ java_args: e.target.value || null })} />
      </Field>
      <Toggle label={t("settings.game.fullscreen")} checked={Boolean(window.fullscreen)} onChange={(fullscreen) => setWindow({ fullscreen })} />
      <Field label={t("installation.profiler")} hint={t("installation.profilerHint")}>
        <select ref={profilerField} name="profiler" value={profiler ?? ""} onChange={(e) => setProfiler(PROFILERS.find((p) => p === e.target.value) ?? null)}>
          <option value="">{t("installation.profiler.none")}</option>
          {PROFILERS.map((p) => (
            <option key={p} value={p}>
              {t(`installation.profiler.${p}`)}
            </option>
          ))}
        </select>
      </Field>
      {unsaved && (
        <p className="muted" role="status">
          {t("unsaved.marker")}
        </p>
      )}
      <SaveBar status={status} clear={() => setStatus(null)} onCancel={unsaved ? cancel : undefined} />
    </SubmitForm>
  );
}
