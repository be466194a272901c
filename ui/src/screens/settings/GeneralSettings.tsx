import { useEffect, useRef } from "react";
import { isLanguage, LANGUAGES, useI18n, type Language } from "../../i18n/i18n";
import { useLauncher } from "../../state/launcher";
import { Field, Toggle } from "../../components/Field";
import { useConfigDraft } from "./useConfigDraft";
import { SaveBar } from "./SaveBar";
import { SubmitForm } from "../../components/SubmitForm";

const LANGUAGE_NAMES: Record<string, string> = {
  "ru-RU": "Русский",
  "en-US": "English",
  "es-ES": "Español",
  "de-DE": "Deutsch",
  "fr-FR": "Français",
  "uk-UA": "Українська",
};

const AFTER_LAUNCH = ["keep_open", "hide", "close"] as const;

/** The console window's switches of the settings record, with their labels. */
const CONSOLE_SWITCHES = [
  ["show_console_after_game_launching", "settings.general.consoleOnLaunch"],
  ["show_console_after_game_crashing", "settings.general.consoleOnCrash"],
  ["close_console_after_game_exiting", "settings.general.consoleCloseOnExit"],
] as const;

/** The page speaks the language chosen in the form at once; it is saved with the form's other
 * settings, and leaving without saving puts the saved language back. */
function useChosenLanguage(chosen: unknown) {
  const { setLanguage } = useI18n();
  const { config } = useLauncher();
  const saved = useRef<Language>("ru-RU");
  saved.current = isLanguage(config?.language) ? config.language : "ru-RU";
  useEffect(() => {
    if (isLanguage(chosen)) setLanguage(chosen);
  }, [chosen, setLanguage]);
  useEffect(() => () => setLanguage(saved.current), [setLanguage]);
}

export default function GeneralSettings() {
  const { t } = useI18n();
  const { draft, update, save, status, clearStatus } = useConfigDraft();
  useChosenLanguage(draft?.language);
  if (!draft) return null;
  return (
    <SubmitForm onSubmit={() => void save()}>
      <Field label={t("settings.general.language")}>
        <select name="language" value={draft.language} onChange={(e) => update(["language"], e.target.value)}>
          {LANGUAGES.map((language) => (
            <option key={language} value={language}>
              {LANGUAGE_NAMES[language]}
            </option>
          ))}
        </select>
      </Field>
      {typeof draft.after_launch_behavior === "string" && (
        <Field label={t("settings.general.afterLaunch")}>
          <select value={draft.after_launch_behavior} onChange={(e) => update(["after_launch_behavior"], e.target.value)}>
            {(AFTER_LAUNCH as readonly string[]).includes(draft.after_launch_behavior) ? null : <option value={draft.after_launch_behavior}>{draft.after_launch_behavior}</option>}
            {AFTER_LAUNCH.map((value) => (
              <option key={value} value={value}>
                {t(`settings.general.afterLaunch.${value}` as const)}
              </option>
            ))}
          </select>
        </Field>
      )}
      <Toggle
        label={t("settings.general.snapshots")}
        hint={t("settings.general.snapshotsHint")}
        checked={Boolean(draft.create_snapshots)}
        onChange={(v) => update(["create_snapshots"], v)}
      />
      <Toggle label={t("settings.general.addServers")} checked={Boolean(draft.add_servers)} onChange={(v) => update(["add_servers"], v)} />
      <Toggle label={t("settings.general.linkResources")} checked={Boolean(draft.link_resources)} onChange={(v) => update(["link_resources"], v)} />
      <Toggle label={t("settings.general.showDiscord")} checked={draft.show_discord !== false} onChange={(v) => update(["show_discord"], v)} />
      <Toggle
        label={t("settings.general.telemetry")}
        hint={t("settings.general.telemetryHint")}
        checked={draft.enable_telemetry !== false}
        onChange={(v) => update(["enable_telemetry"], v)}
      />
      <fieldset className="settings-group">
        <legend>{t("settings.general.console")}</legend>
        {CONSOLE_SWITCHES.map(([key, label]) => (
          <Toggle key={key} label={t(label)} checked={Boolean(draft.console_settings?.[key])} onChange={(v) => update(["console_settings", key], v)} />
        ))}
      </fieldset>
      <SaveBar status={status} clear={clearStatus} />
    </SubmitForm>
  );
}
