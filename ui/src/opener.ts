import { shellAnswer } from "./bridge/client";

/** Whether a text is an absolute http or https address: the only ones the page opens or links to. */
export function isWebAddress(text: string | null | undefined): text is string {
  if (!text) return false;
  try {
    const url = new URL(text);
    return url.protocol === "http:" || url.protocol === "https:";
  } catch {
    return false;
  }
}

/** Opens an http or https address in the system's browser through the shell; a page that is itself
 * in a browser (a shell without the operation) opens it in a new tab. Any other address (a
 * "javascript:", "file:" or "data:" one from outside) is never opened. */
export async function openInBrowser(url: string): Promise<void> {
  if (!isWebAddress(url)) return;
  if ((await shellAnswer("shell|open", { path: url })).present) return;
  window.open(url, "_blank", "noopener,noreferrer");
}
