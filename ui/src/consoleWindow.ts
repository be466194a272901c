// The console page of an installation, in a window (tab) of its own; `find` fills its search, so
// that it opens on the lines that hold it. Values are percent-encoded (a space as %20, never +),
// the form the launcher reads when it opens the window itself.
export function openConsole(id: string, name: string, find?: string) {
  let address = `/console.html?name=${encodeURIComponent(name)}&id=${encodeURIComponent(id)}`;
  if (find) address += `&find=${encodeURIComponent(find)}`;
  window.open(address, `fernwick-console-${id}`);
}
