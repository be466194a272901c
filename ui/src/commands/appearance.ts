// The main page's background pictures and videos (files of the launcher's media folder, served
// by its local video server) and the fonts installed on this computer.
import { call } from "../bridge/client";

export interface MediaEntry {
  name: string;
  url: string;
  kind: "image" | "video";
}

export const listMedia = () => call<MediaEntry[]>("list_main_media");
export const chosenMedia = () => call<MediaEntry | null>("get_main_media");
/** Copies a file picked in the file dialog into the media folder. */
export const addMedia = (path: string) => call<MediaEntry>("add_main_media", { path });
export const selectMedia = (name: string) => call<MediaEntry>("select_main_media", { name });
export const deleteMedia = (name: string) => call<void>("delete_main_media", { name });
export const clearMedia = () => call<void>("clear_main_media");
export const openMediaFolder = () => call<void>("open_main_media_dir");
export interface FontInfo {
  name: string;
  kind: string;
}
export const fontFamilies = () => call<FontInfo[]>("get_installed_font_families");

/** Told on the window whenever the chosen background changes; the event's `detail` is the
 * chosen entry (null for none). */
export const BACKGROUND_CHANGED = "fernwick:background";
