// One file or folder picked in the shell's file dialog: the one road by which a path the player
// chooses reaches a command.
import { shellAnswer, shellHas } from "./bridge/client";

/** Whether the shell has a file dialog (a page in a browser tab has none). */
export const canPickFiles = () => shellHas("dialog|open");

/** The path picked; null when the dialog was cancelled, undefined when the shell has none. */
export async function pickOne(options: object): Promise<string | null | undefined> {
  const picked = await shellAnswer("dialog|open", { ...options, multiple: false });
  if (!picked.present) return undefined;
  const value = Array.isArray(picked.value) ? picked.value[0] : picked.value;
  return typeof value === "string" && value !== "" ? value : null;
}
