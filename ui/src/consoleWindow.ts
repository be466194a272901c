// The console page of an installation, in a window (tab) of its own; `find` fills its search, so
// that it opens on the lines that hold it.
export function openConsole(id: string, name: string, find?: string) {
  const query = new URLSearchParams({ name, id });
  if (find) query.set("find", find);
  window.open(`/console.html?${query}`, `fernwick-console-${id}`);
}
