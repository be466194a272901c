import { shellAnswer } from "./bridge/client";

/** Opens an address in the system's browser through the shell; a page that is itself in a browser
 * (a shell without the operation) opens it in a new tab. */
export async function openInBrowser(url: string): Promise<void> {
  if ((await shellAnswer("shell|open", { path: url })).present) return;
  window.open(url, "_blank", "noopener,noreferrer");
}
