// The source and sort pickers of the content searches.
import { useI18n } from "../i18n/i18n";
import type { MessageKey } from "../i18n/locales/ru-RU";
import { SORTS, SOURCES, type Sort, type Source } from "../commands/contentSearch";
import { Field } from "./Field";

const SORT_LABELS: Record<Sort, MessageKey> = {
  relevance: "addContent.sort.relevance",
  downloads: "addContent.sort.downloads",
  follows: "addContent.sort.follows",
  newest: "addContent.sort.newest",
  updated: "addContent.sort.updated",
};

const SOURCE_NAMES: Record<Source, string> = { modrinth: "Modrinth", curseforge: "CurseForge" };

export function SourceSelect({ value, onChange }: { value: Source; onChange: (source: Source) => void }) {
  const { t } = useI18n();
  return <Picker label={t("addContent.source")} value={value} options={SOURCES} name={(source) => SOURCE_NAMES[source]} onChange={onChange} />;
}

export function SortSelect({ value, onChange }: { value: Sort; onChange: (sort: Sort) => void }) {
  const { t } = useI18n();
  return <Picker label={t("addContent.sort")} value={value} options={SORTS} name={(sort) => t(SORT_LABELS[sort])} onChange={onChange} />;
}

function Picker<T extends string>({ label, value, options, name, onChange }: { label: string; value: T; options: readonly T[]; name: (option: T) => string; onChange: (option: T) => void }) {
  return (
    <Field label={label}>
      <select value={value} onChange={(e) => onChange(e.target.value as T)}>
        {options.map((option) => (
          <option key={option} value={option}>
            {name(option)}
          </option>
        ))}
      </select>
    </Field>
  );
}
