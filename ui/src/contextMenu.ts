// The shell and the entry page cancel the page's context menu (a web page's menu of Back and
// Reload has no place in a launcher). Text fields keep theirs, with paste and copy: on the way
// down the window sees the event before the document does, so a field's menu never reaches the
// cancelling listener.
function editable(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLTextAreaElement) return !target.disabled;
  if (target instanceof HTMLInputElement) return !target.disabled && !["checkbox", "radio", "button", "submit", "reset", "range", "color", "file", "image"].includes(target.type);
  return target.isContentEditable;
}

export function keepFieldMenus() {
  window.addEventListener(
    "contextmenu",
    (event) => {
      if (editable(event.target)) event.stopPropagation();
    },
    { capture: true },
  );
}
