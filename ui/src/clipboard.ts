import { shellAnswer } from "./bridge/client";

/** Writes text to the clipboard through the shell, or the browser's clipboard when the shell has
 * none. Answers whether the text reached a clipboard; when not, the caller keeps it shown. */
export async function copyText(text: string): Promise<boolean> {
  if ((await shellAnswer("clipboard-manager|write_text", { text })).present) return true;
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}
