import type { Translate } from "./i18n/i18n";

const BYTE_UNITS = ["byte", "kilobyte", "megabyte", "gigabyte", "terabyte"] as const;

/** A size in bytes with the language's own unit names ("446 байт", "1,5 MB"). Bytes are
 * written out: the short name of some languages is the word itself ("517 byte"). */
export function formatBytes(bytes: number | null | undefined, language: string): string {
  let size = Number(bytes ?? 0);
  let unit = 0;
  while (size >= 1024 && unit < BYTE_UNITS.length - 1) {
    size /= 1024;
    unit++;
  }
  return size.toLocaleString(language, { style: "unit", unit: BYTE_UNITS[unit], unitDisplay: unit === 0 ? "long" : "short", maximumFractionDigits: unit === 0 ? 0 : 1 });
}

/** Play time: whole minutes under an hour ("25 мин"), else hours to a tenth ("1,5 ч"). */
export function formatPlayTime(ms: number, language: string, t: Translate): string {
  if (ms < 3_600_000) return t("installation.minutes", { minutes: Math.floor(Math.max(0, ms) / 60_000).toLocaleString(language) });
  return t("installation.hours", { hours: (ms / 3_600_000).toLocaleString(language, { maximumFractionDigits: 1 }) });
}
