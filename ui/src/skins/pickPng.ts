// A PNG file chosen in the shell's file dialog: the one road by which a path reaches the skin
// commands. Null when the dialog was cancelled; undefined when the shell has no dialog (a page
// in a browser tab), where adding from a file is not offered.
import { shellAnswer, shellHas } from "../bridge/client";

export const canPickFiles = () => shellHas("dialog|open");

export async function pickPng(title: string): Promise<string | null> {
  const picked = await shellAnswer("dialog|open", { multiple: false, filters: [{ name: title, extensions: ["png"] }] });
  if (!picked.present) return null;
  const value = Array.isArray(picked.value) ? picked.value[0] : picked.value;
  return typeof value === "string" && value !== "" ? value : null;
}
