// The dialog that makes a new installation: a name, a game version and an icon.
import { useEffect, useState } from "react";
import { call } from "../bridge/client";
import { useT } from "../i18n/i18n";
import { errorText, useLauncher } from "../state/launcher";
import type { Image } from "../state/types";
import { Field, Toggle } from "../components/Field";
import { InstallationIcon } from "../components/InstallationIcon";

interface Version {
  id: string;
  type: string;
}

/** The installation's form of a version list type: "old_beta" becomes "OldBeta". */
function installationVersionType(listType: string): string {
  return listType
    .split("_")
    .map((part) => part.charAt(0).toUpperCase() + part.slice(1).toLowerCase())
    .join("");
}

export function AddInstallationDialog({ onClose }: { onClose: () => void }) {
  const t = useT();
  const { reloadInstallations } = useLauncher();
  const [versions, setVersions] = useState<Version[]>([]);
  const [icons, setIcons] = useState<Image[]>([]);
  const [name, setName] = useState("");
  const [version, setVersion] = useState("");
  const [icon, setIcon] = useState<Image | null>(null);
  const [snapshots, setSnapshots] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    call<Version[]>("get_minecraft_versions").then(
      (list) => {
        setVersions(list);
        const release = list.find((v) => v.type.toLowerCase() === "release");
        if (release) setVersion(release.id);
      },
      () => setVersions([]),
    );
    call<Image[]>("get_installation_icon_list").then(setIcons, () => setIcons([]));
  }, []);

  const shown = versions.filter((v) => snapshots || v.type.toLowerCase() === "release");
  const chosen = versions.find((v) => v.id === version);

  // A refused installation keeps the dialog and what was chosen in it, with the reason.
  const submit = async () => {
    setSaving(true);
    setError(null);
    try {
      await call("add_installation", {
        installation: {
          id: "",
          name: name.trim() || version,
          version,
          version_type: installationVersionType(chosen?.type ?? "release"),
          icon,
          java_settings: {},
          window_settings: {},
          other_settings: {},
          played_time: 0,
          create_time: Date.now(),
          last_launch_time: 0,
        },
      });
      await reloadInstallations();
      onClose();
    } catch (failure) {
      setError(errorText(failure));
      setSaving(false);
    }
  };

  return (
    <div className="dialog-backdrop" onKeyDown={(e) => e.key === "Escape" && onClose()}>
      <form
        className="dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="add-title"
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <h2 id="add-title">{t("installations.addTitle")}</h2>
        <Field label={t("installation.name")}>
          <input autoFocus value={name} placeholder={version} onChange={(e) => setName(e.target.value)} name="name" />
        </Field>
        <Field label={t("installation.version")}>
          <select value={version} onChange={(e) => setVersion(e.target.value)} name="version" required>
            {shown.length === 0 && <option value="">{t("installations.noVersions")}</option>}
            {shown.map((v) => (
              <option key={v.id} value={v.id}>
                {v.id}
              </option>
            ))}
          </select>
        </Field>
        <Toggle label={t("installations.showSnapshots")} checked={snapshots} onChange={setSnapshots} />
        {icons.length > 0 && (
          <fieldset className="icon-picker">
            <legend>{t("installation.icon")}</legend>
            {icons.slice(0, 24).map((item) => (
              <button
                type="button"
                key={item.value}
                className={icon?.value === item.value ? "icon-choice selected" : "icon-choice"}
                aria-pressed={icon?.value === item.value}
                aria-label={item.value.split(/[\\/]/).pop()}
                onClick={() => setIcon(item)}
              >
                <InstallationIcon icon={item} name={item.value.split(/[\\/]/).pop() ?? "?"} size={32} />
              </button>
            ))}
          </fieldset>
        )}
        {error && (
          <p className="danger-text" role="alert">
            {error}
          </p>
        )}
        <div className="dialog-buttons">
          <button type="button" onClick={onClose}>
            {t("common.cancel")}
          </button>
          <button type="submit" className="primary" disabled={!version || saving}>
            {t("installations.create")}
          </button>
        </div>
      </form>
    </div>
  );
}
