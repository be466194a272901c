// An installation's own settings: name, memory, Java arguments, window and description.
import { useState } from "react";
import { call } from "../bridge/client";
import { useT } from "../i18n/i18n";
import { errorText, useLauncher } from "../state/launcher";
import type { Installation } from "../state/types";
import { Field, Toggle } from "../components/Field";
import { SubmitForm } from "../components/SubmitForm";
import { SaveBar, type SaveStatus } from "./settings/SaveBar";

export default function InstallationSettingsPage({ installation }: { installation: Installation }) {
  const t = useT();
  const { reloadInstallations } = useLauncher();
  const [draft, setDraft] = useState<Installation>(installation);
  const [status, setStatus] = useState<SaveStatus | null>(null);

  const java = draft.java_settings ?? {};
  const window = draft.window_settings ?? {};
  const setJava = (patch: Partial<Installation["java_settings"]>) => setDraft({ ...draft, java_settings: { ...java, ...patch } });
  const setWindow = (patch: Partial<Installation["window_settings"]>) => setDraft({ ...draft, window_settings: { ...window, ...patch } });

  const save = async () => {
    setStatus(null);
    try {
      await call("update_installation", { installation: draft });
      await reloadInstallations();
      setStatus({ kind: "info", text: null });
    } catch (error) {
      setStatus({ kind: "error", text: errorText(error) });
    }
  };

  return (
    <SubmitForm onSubmit={() => void save()}>
      <Field label={t("installation.name")}>
        <input value={draft.name} onChange={(e) => setDraft({ ...draft, name: e.target.value })} name="name" required />
      </Field>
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
      <SaveBar status={status} clear={() => setStatus(null)} />
    </SubmitForm>
  );
}
