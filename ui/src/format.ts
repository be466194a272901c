const BYTE_UNITS = ["byte", "kilobyte", "megabyte", "gigabyte", "terabyte"] as const;

/** A size in bytes with the language's own unit names ("446 Б", "1,5 MB"). */
export function formatBytes(bytes: number | null | undefined, language: string): string {
  let size = Number(bytes ?? 0);
  let unit = 0;
  while (size >= 1024 && unit < BYTE_UNITS.length - 1) {
    size /= 1024;
    unit++;
  }
  return size.toLocaleString(language, { style: "unit", unit: BYTE_UNITS[unit], unitDisplay: "short", maximumFractionDigits: unit === 0 ? 0 : 1 });
}

export function formatDuration(ms: number, language: string): string {
  const hours = ms / 3_600_000;
  return hours.toLocaleString(language, { maximumFractionDigits: 1 });
}
