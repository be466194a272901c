// The game's settings: which versions are listed, the window and the commands around a launch.
import { useT } from "../../i18n/i18n";
import { Field, Toggle } from "../../components/Field";
import { useConfigDraft } from "./useConfigDraft";
import { SaveBar } from "./SaveBar";
import { SubmitForm } from "../../components/SubmitForm";

export default function GameSettings() {
  const t = useT();
  const { draft, update, save, status, clearStatus } = useConfigDraft();
  if (!draft) return null;
  const game = draft.minecraft_settings ?? {};
  const set = (key: string, value: unknown) => update(["minecraft_settings", key], value);
  return (
    <SubmitForm onSubmit={() => void save()}>
      <Toggle label={t("settings.game.showSnapshots")} checked={Boolean(game.show_snapshots)} onChange={(v) => set("show_snapshots", v)} />
      <Toggle label={t("settings.game.showOldReleases")} hint={t("settings.game.versionFilterHint")} checked={Boolean(game.show_old_releases)} onChange={(v) => set("show_old_releases", v)} />
      <Toggle label={t("settings.game.fullscreen")} checked={Boolean(game.window_settings?.fullscreen)} onChange={(v) => update(["minecraft_settings", "window_settings", "fullscreen"], v)} />
      <Field label={t("settings.game.gamePath")}>
        <input value={game.default_game_path ?? ""} onChange={(e) => set("default_game_path", e.target.value || null)} />
      </Field>
      <Field label={t("settings.game.preLaunch")}>
        <input value={game.pre_launch_command ?? ""} onChange={(e) => set("pre_launch_command", e.target.value || null)} />
      </Field>
      <Field label={t("settings.game.wrapper")}>
        <input value={game.wrapper_command ?? ""} onChange={(e) => set("wrapper_command", e.target.value || null)} />
      </Field>
      <Field label={t("settings.game.postExit")}>
        <input value={game.post_exit_command ?? ""} onChange={(e) => set("post_exit_command", e.target.value || null)} />
      </Field>
      <SaveBar status={status} clear={clearStatus} />
    </SubmitForm>
  );
}
