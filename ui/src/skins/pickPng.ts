// A PNG file chosen in the shell's file dialog: the one road by which a path reaches the skin
// commands. Null when the dialog was cancelled or the shell has none (a page in a browser tab),
// where adding from a file is not offered.
import { pickOne } from "../pickFile";

export { canPickFiles } from "../pickFile";

export async function pickPng(title: string): Promise<string | null> {
  return (await pickOne({ filters: [{ name: title, extensions: ["png"] }] })) ?? null;
}
