// Dates written by a remote service, shown in the page's language; a text that is no date is
// shown as it came (as text). One formatter per language: making one is costly, and a scrolled
// list formats dates on every frame.
const formatters = new Map<string, Intl.DateTimeFormat>();

export function remoteDate(value: string, language: string): string {
  if (!value) return "";
  const time = Date.parse(value);
  if (Number.isNaN(time)) return value;
  let format = formatters.get(language);
  if (!format) formatters.set(language, (format = new Intl.DateTimeFormat(language, { dateStyle: "medium" })));
  return format.format(time);
}
