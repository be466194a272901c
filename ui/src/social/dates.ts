// Dates written by a remote service, shown in the page's language; a text that is no date is
// shown as it came (as text).
export function remoteDate(value: string, language: string): string {
  if (!value) return "";
  const time = Date.parse(value);
  if (Number.isNaN(time)) return value;
  return new Intl.DateTimeFormat(language, { dateStyle: "medium" }).format(time);
}
