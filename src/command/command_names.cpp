/*
 * Holds the fixed vocabulary of commands the page may call and tells whether a name is in it. The
 * names are written in one sorted array per owning folder; kGroups ties each array to its folder,
 * and joined_sorted() merges them into kCommandNames, which is_command_name() searches. A second,
 * short list marks the commands answered directly rather than as tasks. The dispatcher checks its
 * entries against both lists when it is built, so a new command needs its name here before it can
 * be registered.
 */
#include "command/command_names.h"

#include <algorithm>

namespace fernwick::command {
namespace {

// The names of each folder, sorted. A name whose command is not built yet sits with the folder
// that will own it (docs/layout.md), so a name always leads to a folder.
constexpr std::string_view kApp[] = {
    "cancel_download",  "cancel_import",          "get_build_info",
    "get_build_time",   "has_launcher_start",     "open_devtools",
    "startup_timeline", "take_pending_deep_link", "updater_install_support",
};
// The direct names all sit in the app group above, so the names here and in the groups below must
// be registered as task commands.
constexpr std::string_view kSettings[] = {
    "check_proxy_connection",
    "get_common_config",
    "get_put_off_update",
    "put_off_update",
    "save_common_config",
};
// The order runs along the rows, not down the columns: delete_main_media is followed by
// get_coop_animation.
constexpr std::string_view kMedia[] = {
    "add_main_media",     "clear_main_media",    "delete_main_media",
    "get_coop_animation", "get_main_animation",  "get_main_media",
    "list_main_media",    "open_main_media_dir", "select_main_media",
};
constexpr std::string_view kFonts[] = {
    "get_installed_font_families",
};
constexpr std::string_view kPaste[] = {
    "upload_logs_to_pastebin",
};
// A name sorts before its own extensions, as add_installation does before add_installation_icon.
constexpr std::string_view kInstallationsRegistry[] = {
    "add_installation",
    "add_installation_icon",
    "add_server_to_list",
    "copy_installation",
    "delete_installation_icon",
    "get_all_installations",
    "get_current_installation",
    "get_installation",
    "get_installation_icon_list",
    "open_installation_dir",
    "open_installation_logs",
    "open_installation_resourcepacks_dir",
    "open_installation_screen_dir",
    "open_minecraft_subdir",
    "remove_installation",
    "set_current_installation",
    "show_installation_icon",
    "swap_installations",
    "update_installation",
};
// Mods, resource packs and shaders have mostly parallel names, but not fully: only mods have a
// clear command, shaders have no icon command, and the command that opens the resource pack folder
// is listed in the registry group.
constexpr std::string_view kInstallationsContent[] = {
    "add_mod_files",
    "add_resourcepack_files",
    "add_shader_files",
    "clear_installation_mods",
    "delete_mod",
    "delete_resourcepack",
    "delete_shader",
    "get_installation_mods",
    "get_installation_resourcepacks",
    "get_installation_shaders",
    "get_mod_icon",
    "get_resourcepack_icon",
    "installation_supports_shaders",
    "open_installation_mods_dir",
    "open_installation_shaders_dir",
    "show_mod_file",
    "show_resourcepack_file",
    "show_shader_file",
    "toggle_mod",
    "toggle_resourcepack",
    "toggle_shader",
    "unwatch_mods_dir",
    "unwatch_resourcepacks_dir",
    "unwatch_shaders_dir",
    "watch_mods_dir",
    "watch_resourcepacks_dir",
    "watch_shaders_dir",
};
constexpr std::string_view kInstallationsStorage[] = {
    "clear_cache",
    "get_cache_info",
    "get_storage_info",
};
constexpr std::string_view kGameVersions[] = {
    "get_fabric_versions",   "get_forge_versions",     "get_minecraft_latest_version",
    "get_minecraft_version", "get_minecraft_versions", "get_modloader_support",
    "get_neoforge_versions", "get_optifine_versions",  "get_quilt_versions",
};
constexpr std::string_view kGameJava[] = {
    "check_java_path", "get_available_ram", "get_common_java",
    "get_host_info",   "open_game_path",    "scan_java_installations",
};
constexpr std::string_view kGameSession[] = {
    "get_game_output",
    "get_game_state",
    "get_running_games",
    "start_fast_minecraft",
    "start_minecraft",
    "start_minecraft_connected",
    "start_minecraft_with_profiler",
    "stop_minecraft",
};
constexpr std::string_view kAccounts[] = {
    "account_exist",  "add_free_account",    "get_all_accounts",    "get_current_profile",
    "remove_account", "rename_free_account", "set_current_profile", "swap_accounts",
};
// apply_saved_skin and the skins group's apply_saved_skin_to_fernwick are separate commands;
// lookups compare whole names, so a shared beginning is no clash.
constexpr std::string_view kAccountsMicrosoft[] = {
    "account_get_textures", "account_reset_skin", "account_set_cape",        "account_set_skin",
    "account_upload_skin",  "apply_saved_skin",   "get_microsoft_oauth_url",
};
constexpr std::string_view kAccountsService[] = {
    "fernwick_account",
    "fernwick_login",
    "fernwick_logout",
};
constexpr std::string_view kStore[] = {
    "delete_installation_snapshot", "delete_legacy_store",       "dismiss_modpack_rollback",
    "get_legacy_store_info",        "get_resource_store_stats",  "installation_saves_size",
    "list_installation_snapshots",  "pending_modpack_rollbacks", "restore_installation_snapshot",
    "sweep_resource_store",
};
constexpr std::string_view kContentSearch[] = {
    "download_modification",
    "get_modification_categories",
    "search_modifications",
};
constexpr std::string_view kContentModpacks[] = {
    "apply_modpack_update", "check_mod_updates",    "check_resourcepack_updates",
    "check_shader_updates", "get_modpack_versions", "install_modpack",
    "plan_modpack_update",  "reinstall_modpack",    "unlink_modpack",
};
constexpr std::string_view kSkins[] = {
    "apply_saved_skin_to_fernwick",
    "clear_saved_skin_cape",
    "delete_saved_skin",
    "duplicate_saved_skin",
    "fetch_texture",
    "get_account_head",
    "get_head_by_name",
    "get_my_skin",
    "get_player_cape_texture",
    "get_player_head",
    "get_player_skin",
    "get_player_skin_texture",
    "get_saved_skins",
    "get_skin_profile",
    "read_saved_skin",
    "read_saved_skin_cape",
    "read_skin_file",
    "replace_saved_skin",
    "reset_cape",
    "reset_skin",
    "save_skin_from_file",
    "save_skin_from_url",
    "set_saved_skin_cape",
    "update_saved_skin",
    "upload_cape",
    "upload_skin",
};
constexpr std::string_view kImport[] = {
    "detect_launchers",
    "import_launcher_instances",
    "import_modpack_archive",
    "scan_launcher_instances",
};
constexpr std::string_view kCoopLobby[] = {
    "change_lobby_installation",
    "close_lobby",
    "coop_service_online",
    "create_lobby",
    "get_lobby_candidates",
    "get_lobby_installation_options",
    "get_lobby_mod_share",
    "get_lobby_state",
    "join_lobby",
    "kick_lobby_player",
    "leave_lobby",
    "prepare_lobby_installation",
    "refresh_lobby",
};
// The underscore sorts before the lowercase letters, which puts social_bookmark_post ahead of
// social_bookmarks.
constexpr std::string_view kSocialFeed[] = {
    "social_add_comment",     "social_bookmark_post",
    "social_bookmarks",       "social_comments",
    "social_create_post",     "social_delete_comment",
    "social_delete_post",     "social_feed",
    "social_follow",          "social_followers",
    "social_following",       "social_like_post",
    "social_my_profile",      "social_post",
    "social_profile",         "social_report",
    "social_report_status",   "social_retract_report",
    "social_search_profiles", "social_suggested_profiles",
    "social_trending_posts",  "social_trending_tags",
    "social_update_profile",  "social_view_post",
};
// A name's folder comes from kGroups and not from its prefix: these belong to social/catalog
// although none starts with social_.
constexpr std::string_view kSocialCatalog[] = {
    "server_details",
    "server_rules",
    "servers_catalog",
};
constexpr std::string_view kSocialNews[] = {
    "get_news",
    "get_news_image",
};
constexpr std::string_view kTelemetryPresence[] = {
    "discord_set_activity",
};
constexpr std::string_view kTelemetryUpdater[] = {
    "check_for_update",
    "download_and_install_update",
    "get_launcher_releases",
};

// joined_sorted() walks this table alone, so an array that is not listed here adds nothing to the
// vocabulary. The entries only point at the arrays above, which live as long as the program. The
// order of the entries shows through command_groups() but does not affect kCommandNames.
constexpr CommandGroup kGroups[] = {
    {"app", kApp},
    {"settings", kSettings},
    {"media", kMedia},
    {"fonts", kFonts},
    {"paste", kPaste},
    {"installations/registry", kInstallationsRegistry},
    {"installations/content", kInstallationsContent},
    {"installations/storage", kInstallationsStorage},
    {"game/versions", kGameVersions},
    {"game/java", kGameJava},
    {"game/session", kGameSession},
    {"accounts", kAccounts},
    {"accounts/microsoft", kAccountsMicrosoft},
    {"accounts/service", kAccountsService},
    {"store", kStore},
    {"content/search", kContentSearch},
    {"content/modpacks", kContentModpacks},
    {"skins", kSkins},
    {"import", kImport},
    {"coop/lobby", kCoopLobby},
    {"social/feed", kSocialFeed},
    {"social/catalog", kSocialCatalog},
    {"social/news", kSocialNews},
    {"telemetry/presence", kTelemetryPresence},
    {"telemetry/updater", kTelemetryUpdater},
};

// Copies the names of the groups into one array of exactly kCommandCount slots, which checks the
// count from both sides. With 213 slots, a 214th name makes at() throw, while 212 names leave
// `next` at 212 and reach the throw below. Adding or removing a name therefore means changing
// kCommandCount in the header as well.
constexpr std::array<std::string_view, kCommandCount> joined_sorted() {
  std::array<std::string_view, kCommandCount> all{};
  std::size_t next = 0;
  for (const CommandGroup& group : kGroups) {
    for (const std::string_view name : group.names) all.at(next++) = name;
  }
  // Thrown while kCommandNames is being initialized, where no handler can catch it, so a mismatch
  // at run time ends the program through std::terminate.
  if (next != kCommandCount) throw "kCommandCount differs from the names of the groups";
  // Sorted groups do not stay sorted when joined: app ends with updater_install_support and
  // settings then starts with check_proxy_connection. The binary search below depends on this
  // step.
  std::ranges::sort(all);
  return all;
}

}  // namespace

// With matching counts the initializer is a constant expression, so the array is filled before
// dynamic initializers run and can be read from them.
const std::array<std::string_view, kCommandCount> kCommandNames = joined_sorted();

std::span<const CommandGroup> command_groups() { return kGroups; }

// A name listed here must also be in a group, because check_entry() tests the vocabulary first.
// Moving a name in or out changes which handler its table entry must set. The length 7 is part of
// the type, so the header's declaration has to change with it.
const std::array<std::string_view, 7> kDirectCommandNames = {{
    "get_build_info",
    "get_build_time",
    "has_launcher_start",
    "open_devtools",
    "startup_timeline",
    "take_pending_deep_link",
    "updater_install_support",
}};

// Halving 213 sorted names takes about eight steps. An empty name is not found, since no group
// lists one.
bool is_command_name(std::string_view name) {
  return std::ranges::binary_search(kCommandNames, name);
}

// Scans the list in turn, so its order does not matter. A name outside the vocabulary also gives
// false, which is why check_entry() asks is_command_name() first.
bool is_direct_command(std::string_view name) {
  return std::ranges::find(kDirectCommandNames, name) != kDirectCommandNames.end();
}

}  // namespace fernwick::command
