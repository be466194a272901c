// The default Java of the game: the discovered runtimes and the launcher's choice.
import { useEffect, useState } from "react";
import { checkJavaPath, scanJavaInstallations } from "../../commands/settings";
import { useT } from "../../i18n/i18n";
import type { JavaInstallation } from "../../state/types";
import { Field, Notice } from "../../components/Field";
import { useConfigDraft } from "./useConfigDraft";
import { SaveBar } from "./SaveBar";
import { SubmitForm } from "../../components/SubmitForm";

export default function JavaSettings() {
  const t = useT();
  const { draft, update, save, status, clearStatus } = useConfigDraft();
  const [runtimes, setRuntimes] = useState<JavaInstallation[] | null>(null);
  const [scanning, setScanning] = useState(false);
  const [pathError, setPathError] = useState<string | null>(null);

  const scan = () => {
    setScanning(true);
    scanJavaInstallations()
      .then(setRuntimes, () => setRuntimes(null))
      .finally(() => setScanning(false));
  };
  useEffect(scan, []);
  if (!draft) return null;
  const java = draft.minecraft_settings?.java_settings ?? {};
  const path = ["minecraft_settings", "java_settings"];

  // A typed path is saved only when a Java answers there; a discovered one has answered already.
  const submit = async () => {
    const typed = java.java_path;
    if (typed && !runtimes?.some((runtime) => runtime.path === typed)) {
      const answered = await checkJavaPath(typed).catch(() => null);
      if (answered === null) {
        setPathError(t("settings.java.notJava", { path: typed }));
        return;
      }
    }
    setPathError(null);
    await save();
  };

  return (
    <SubmitForm onSubmit={() => void submit()}>
      <Field label={t("settings.java.path")} hint={t("settings.java.pathHint")}>
        <input
          name="java_path"
          value={java.java_path ?? ""}
          aria-invalid={pathError !== null}
          onChange={(e) => {
            setPathError(null);
            update([...path, "java_path"], e.target.value || null);
          }}
        />
      </Field>
      {pathError && (
        <Notice kind="error" onClose={() => setPathError(null)} closeLabel={t("common.close")}>
          {pathError}
        </Notice>
      )}
      <div className="row">
        <h2>{t("settings.java.found")}</h2>
        <button type="button" className="ghost" onClick={scan} disabled={scanning}>
          {t(scanning ? "settings.java.scanning" : "settings.java.scan")}
        </button>
      </div>
      {runtimes === null ? (
        <p className="muted">{t(scanning ? "settings.java.scanning" : "common.unavailable")}</p>
      ) : runtimes.length === 0 ? (
        <p className="muted">{t("settings.java.none")}</p>
      ) : (
        <ul className="list">
          {runtimes.map((runtime) => (
            <li key={runtime.path} className={`list-item${runtime.path === java.java_path ? " selected" : ""}`}>
              <div className="list-main">
                <span className="list-title">
                  {runtime.vendor} {runtime.version}
                </span>
                <span className="muted">
                  {runtime.path} · {runtime.arch}
                </span>
              </div>
              <button
                type="button"
                className="ghost"
                onClick={() => {
                  setPathError(null);
                  update([...path, "java_path"], runtime.path);
                }}
              >
                {t("settings.java.use")}
              </button>
            </li>
          ))}
        </ul>
      )}
      <Field label={t("settings.java.memory")} hint={t("settings.java.memoryHint")}>
        <input type="number" min={512} step={256} value={java.xms ?? ""} onChange={(e) => update([...path, "xms"], e.target.value ? Number(e.target.value) : null)} />
      </Field>
      <Field label={t("settings.java.args")}>
        <input value={java.java_args ?? ""} onChange={(e) => update([...path, "java_args"], e.target.value || null)} />
      </Field>
      <SaveBar status={status} clear={clearStatus} />
    </SubmitForm>
  );
}
