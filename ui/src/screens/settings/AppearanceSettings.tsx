import { useCallback, useEffect, useState } from "react";
import { pickOne } from "../../pickFile";
import { useT } from "../../i18n/i18n";
import type { MessageKey } from "../../i18n/locales/ru-RU";
import { PRIMARY_COLOURS, saveTheme, storedTheme, type ThemeName } from "../../theme";
import { FONT_SIZES, saveFont, storedFont, type FontChoice } from "../../fonts";
import { addMedia, BACKGROUND_CHANGED, chosenMedia, clearMedia, deleteMedia, fontFamilies, listMedia, openMediaFolder, selectMedia, type MediaEntry } from "../../commands/appearance";
import { useAction } from "../../state/useAction";
import { ErrorNotice, Field } from "../../components/Field";

export default function AppearanceSettings() {
  const t = useT();
  const [{ theme, primary }, setChoice] = useState(storedTheme);
  const choose = (nextTheme: ThemeName, nextPrimary: string) => {
    saveTheme(nextTheme, nextPrimary);
    setChoice({ theme: nextTheme, primary: nextPrimary });
  };
  return (
    <div className="stack">
      <div className="card form">
        <fieldset className="choices">
          <legend>{t("settings.appearance.theme")}</legend>
          {(["dark", "light"] as const).map((name) => (
            <label key={name} className="toggle">
              <input type="radio" name="theme" checked={theme === name} onChange={() => choose(name, primary)} />
              <span>{t(name === "dark" ? "settings.appearance.dark" : "settings.appearance.light")}</span>
            </label>
          ))}
        </fieldset>
        <fieldset className="choices">
          <legend>{t("settings.appearance.primary")}</legend>
          {PRIMARY_COLOURS.map((colour) => (
            <button
              key={colour}
              type="button"
              className={`swatch${colour === primary ? " selected" : ""}`}
              style={{ background: colour }}
              aria-pressed={colour === primary}
              aria-label={t(`settings.appearance.colour.${colour.slice(1)}` as MessageKey)}
              title={t(`settings.appearance.colour.${colour.slice(1)}` as MessageKey)}
              onClick={() => choose(theme, colour)}
            />
          ))}
        </fieldset>
      </div>
      <FontCard />
      <BackgroundCard />
    </div>
  );
}

function FontCard() {
  const t = useT();
  const [choice, setChoice] = useState<FontChoice>(storedFont);
  const [families, setFamilies] = useState<string[]>([]);
  useEffect(() => {
    fontFamilies().then((fonts) => setFamilies([...new Set(fonts.map((font) => font.name))].sort()), () => {});
  }, []);
  const choose = (next: FontChoice) => {
    saveFont(next);
    setChoice(next);
  };
  return (
    <div className="card form">
      <h2>{t("settings.appearance.font")}</h2>
      <div className="row">
        <Field label={t("settings.appearance.fontFamily")}>
          <select value={choice.family ?? ""} onChange={(e) => choose({ ...choice, family: e.target.value || null })}>
            <option value="">{t("settings.appearance.fontDefault")}</option>
            {families.map((family) => (
              <option key={family} value={family}>
                {family}
              </option>
            ))}
          </select>
        </Field>
        <Field label={t("settings.appearance.fontSize")}>
          <select value={choice.size} onChange={(e) => choose({ ...choice, size: Number(e.target.value) })}>
            {FONT_SIZES.map((size) => (
              <option key={size} value={size}>
                {size}
              </option>
            ))}
          </select>
        </Field>
      </div>
    </div>
  );
}

function BackgroundCard() {
  const t = useT();
  const [media, setMedia] = useState<MediaEntry[] | null>(null);
  const [chosen, setChosen] = useState<string | null>(null);
  const [noDialog, setNoDialog] = useState(false);
  const reload = useCallback(async () => {
    setMedia(await listMedia().catch(() => []));
    const current = await chosenMedia().catch(() => null);
    setChosen(current?.name ?? null);
    window.dispatchEvent(new CustomEvent<MediaEntry | null>(BACKGROUND_CHANGED, { detail: current }));
  }, []);
  const { error, setError, act } = useAction(reload);
  useEffect(() => void reload(), [reload]);
  // A picture or a video comes only from the file dialog.
  const add = async () => {
    const path = await pickOne({ filters: [{ name: t("settings.appearance.media"), extensions: ["png", "jpg", "jpeg", "gif", "webp", "mp4", "webm"] }] });
    if (path === undefined) return setNoDialog(true);
    if (path) await act(() => addMedia(path));
  };
  return (
    <div className="card form">
      <h2>{t("settings.appearance.background")}</h2>
      {media && media.length === 0 && <p className="muted">{t("settings.appearance.noBackgrounds")}</p>}
      {media && media.length > 0 && (
        <ul className="list compact" aria-label={t("settings.appearance.background")}>
          {media.map((entry) => (
            <li key={entry.name} className={`list-item${entry.name === chosen ? " selected" : ""}`}>
              {entry.kind === "image" ? <img className="media-thumb" src={entry.url} alt="" /> : <span className="media-thumb" aria-hidden="true" />}
              <span className="list-main">{entry.name}</span>
              <div className="list-actions">
                <button type="button" disabled={entry.name === chosen} aria-pressed={entry.name === chosen} onClick={() => void act(() => selectMedia(entry.name))}>
                  {entry.name === chosen ? t("settings.appearance.chosen") : t("settings.appearance.choose")}
                </button>
                <button type="button" className="ghost danger-text" onClick={() => void act(() => deleteMedia(entry.name))}>
                  {t("common.delete")}
                </button>
              </div>
            </li>
          ))}
        </ul>
      )}
      {noDialog && <p className="muted">{t("import.noDialog")}</p>}
      <ErrorNotice error={error} onClose={() => setError(null)} />
      <div className="row">
        <button type="button" className="primary" onClick={() => void add()}>
          {t("settings.appearance.addBackground")}
        </button>
        <button type="button" disabled={!chosen} onClick={() => void act(clearMedia)}>
          {t("settings.appearance.noBackground")}
        </button>
        <button type="button" className="ghost" onClick={() => void act(openMediaFolder)}>
          {t("settings.appearance.openMedia")}
        </button>
      </div>
    </div>
  );
}
