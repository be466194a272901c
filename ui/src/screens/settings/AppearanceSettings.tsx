import { useState } from "react";
import { useT } from "../../i18n/i18n";
import { PRIMARY_COLOURS, saveTheme, storedTheme, type ThemeName } from "../../theme";

export default function AppearanceSettings() {
  const t = useT();
  const [{ theme, primary }, setChoice] = useState(storedTheme);
  const choose = (nextTheme: ThemeName, nextPrimary: string) => {
    saveTheme(nextTheme, nextPrimary);
    setChoice({ theme: nextTheme, primary: nextPrimary });
  };
  return (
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
            aria-label={colour}
            onClick={() => choose(theme, colour)}
          />
        ))}
      </fieldset>
    </div>
  );
}
