// The content commands of an installation's mods, resource packs and shader packs, one set per
// kind. Screens call these, never `call` with a name.
import { call } from "../bridge/client";
import type { CommandName } from "../bridge/commands";
import type { ContentEntry, ContentKind } from "../state/types";

export interface ContentFileArgs {
  id: string;
  filename: string;
}

interface KindCommands {
  list: CommandName;
  add: CommandName;
  remove: CommandName;
  toggle: CommandName;
  icon?: CommandName;
  watch: CommandName;
  unwatch: CommandName;
}

const COMMANDS: Record<ContentKind, KindCommands> = {
  mods: { list: "get_installation_mods", add: "add_mod_files", remove: "delete_mod", toggle: "toggle_mod", icon: "get_mod_icon", watch: "watch_mods_dir", unwatch: "unwatch_mods_dir" },
  resourcepacks: {
    list: "get_installation_resourcepacks",
    add: "add_resourcepack_files",
    remove: "delete_resourcepack",
    toggle: "toggle_resourcepack",
    icon: "get_resourcepack_icon",
    watch: "watch_resourcepacks_dir",
    unwatch: "unwatch_resourcepacks_dir",
  },
  shaders: { list: "get_installation_shaders", add: "add_shader_files", remove: "delete_shader", toggle: "toggle_shader", watch: "watch_shaders_dir", unwatch: "unwatch_shaders_dir" },
};

export const CONTENT_KINDS = Object.keys(COMMANDS) as ContentKind[];

export const listContent = (kind: ContentKind, id: string) => call<ContentEntry[]>(COMMANDS[kind].list, { id });
export const addContentFiles = (kind: ContentKind, args: { id: string; paths: string[] }) => call<void>(COMMANDS[kind].add, args);
export const deleteContent = (kind: ContentKind, args: ContentFileArgs) => call<void>(COMMANDS[kind].remove, args);
/** The file's new name. */
export const toggleContent = (kind: ContentKind, args: ContentFileArgs) => call<string>(COMMANDS[kind].toggle, args);
/** Whether the kind's files carry a picture inside. */
export const hasContentIcons = (kind: ContentKind) => COMMANDS[kind].icon !== undefined;
/** The picture inside the file as a data address; null when it has none. */
export const contentIcon = (kind: ContentKind, args: ContentFileArgs) =>
  COMMANDS[kind].icon ? call<string | null>(COMMANDS[kind].icon, args) : Promise.resolve(null);
export const watchContent = (kind: ContentKind, id: string) => call<void>(COMMANDS[kind].watch, { id });
export const unwatchContent = (kind: ContentKind, id: string) => call<void>(COMMANDS[kind].unwatch, { id });
export const installationSupportsShaders = (id: string) => call<boolean>("installation_supports_shaders", { id });
