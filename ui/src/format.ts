export function formatBytes(bytes: number | null | undefined, language: string): string {
  const value = Number(bytes ?? 0);
  const units = ["B", "KB", "MB", "GB", "TB"];
  let size = value;
  let unit = 0;
  while (size >= 1024 && unit < units.length - 1) {
    size /= 1024;
    unit++;
  }
  return `${size.toLocaleString(language, { maximumFractionDigits: unit === 0 ? 0 : 1 })} ${units[unit]}`;
}

export function formatDuration(ms: number, language: string): string {
  const hours = ms / 3_600_000;
  return hours.toLocaleString(language, { maximumFractionDigits: 1 });
}
