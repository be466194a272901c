// Closing the main window: the title bar's close goes through here, so that a part of the page
// that knows about running games can ask first. Without a guard (the console window, the start
// screen) the window closes at once.
import { shell } from "./bridge/client";

/** Answers whether the window may close now; a guard that asks closes it later itself. */
type Guard = () => boolean;

let guard: Guard | null = null;

/** Installs the guard of the main window; answers the function that removes it. */
export function guardClose(next: Guard): () => void {
  guard = next;
  return () => {
    if (guard === next) guard = null;
  };
}

/** Closes the window through the shell. */
export function closeWindow(): Promise<unknown> {
  return shell("window|close");
}

/** The title bar's close: asks the guard first. */
export function requestClose(): void {
  if (guard && !guard()) return;
  void closeWindow();
}
