// The choice of an installation's icon: none, a built-in picture by its name in the page's
// language (in the order of those names), or a picture of the user's by its file name. The
// choices are one group of radio buttons: one Tab stop, the arrow keys move the choice.
import { useId, type ReactNode } from "react";
import { useI18n } from "../i18n/i18n";
import type { Image } from "../state/types";
import { builtinPicture } from "./builtinIcons";
import { InstallationIcon } from "./InstallationIcon";

const fileName = (path: string) => path.split(/[\\/]/).pop() ?? path;

export function IconPicker({ icons, value, onChange }: { icons: Image[]; value: Image | null | undefined; onChange: (icon: Image | null) => void }) {
  const { t, language } = useI18n();
  const group = useId();
  const chosen = value?.value ?? null;
  const named = icons.map((item) => {
    const picture = builtinPicture(item.value);
    return { item, builtin: picture !== null, label: picture ? t(picture.key) : fileName(item.value) };
  });
  named.sort((a, b) => Number(b.builtin) - Number(a.builtin) || a.label.localeCompare(b.label, language));
  const choice = (label: string, selected: boolean, pick: () => void, picture: ReactNode, key: string) => (
    <label key={key} className={selected ? "icon-choice selected" : "icon-choice"} title={label}>
      <input type="radio" className="icon-choice-input" name={group} checked={selected} aria-label={label} onChange={pick} />
      {picture}
    </label>
  );
  return (
    <fieldset className="icon-picker">
      <legend>{t("installation.icon")}</legend>
      {choice(t("installation.iconNone"), chosen === null, () => onChange(null), <span className="installation-icon placeholder icon-none" aria-hidden="true" />, "")}
      {named.map(({ item, label }) => choice(label, chosen === item.value, () => onChange(item), <InstallationIcon icon={item} name={label} size={32} />, item.value))}
    </fieldset>
  );
}
