import { shell } from "./bridge/client";

/** Writes text to the clipboard through the shell, or the browser when the shell has no clipboard. */
export async function copyText(text: string): Promise<void> {
  const done = await shell("clipboard-manager|write_text", { text });
  if (done !== undefined) return;
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // a view without clipboard access: the text stays shown
  }
}
