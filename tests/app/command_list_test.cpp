/*
 * Checks the launcher's command names against a list written out by hand, grouped by the folder
 * that owns them. One test compares that list with the declared vocabulary, another with what each
 * area registers, and the last checks the registered commands for known names and for the right
 * direct flag. The hand-written names serve all three, so adding, moving or renaming a command
 * means editing them too. Their order matters: folders follow the order of the declared groups,
 * and names within a folder are sorted.
 */
#include "app/command_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "command/command_names.h"
#include "command/dispatcher.h"

namespace fernwick::app {
namespace {

// The command vocabulary by owning folder, written out independently of the source table.
const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> kByFolder = {
    {"app",
     {"cancel_download", "cancel_import", "get_build_info", "get_build_time", "has_launcher_start",
      "open_devtools", "startup_timeline", "take_pending_deep_link", "updater_install_support"}},
    {"settings",
     {"check_proxy_connection", "get_common_config", "get_put_off_update", "put_off_update",
      "save_common_config"}},
    {"media",
     {"add_main_media", "clear_main_media", "delete_main_media", "get_coop_animation",
      "get_main_animation", "get_main_media", "list_main_media", "open_main_media_dir",
      "select_main_media"}},
    {"fonts", {"get_installed_font_families"}},
    {"paste", {"upload_logs_to_pastebin"}},
    {"installations/registry",
     {"add_installation", "add_installation_icon", "add_server_to_list", "copy_installation",
      "delete_installation_icon", "get_all_installations", "get_current_installation",
      "get_installation", "get_installation_icon_list", "open_installation_dir",
      "open_installation_logs", "open_installation_resourcepacks_dir",
      "open_installation_screen_dir", "open_minecraft_subdir", "remove_installation",
      "set_current_installation", "show_installation_icon", "swap_installations",
      "update_installation"}},
    {"installations/content",
     {"add_mod_files",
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
      "watch_shaders_dir"}},
    {"installations/storage", {"clear_cache", "get_cache_info", "get_storage_info"}},
    {"game/versions",
     {"get_fabric_versions", "get_forge_versions", "get_minecraft_latest_version",
      "get_minecraft_version", "get_minecraft_versions", "get_modloader_support",
      "get_neoforge_versions", "get_optifine_versions", "get_quilt_versions"}},
    {"game/java",
     {"check_java_path", "get_available_ram", "get_common_java", "get_host_info", "open_game_path",
      "scan_java_installations"}},
    {"game/session",
     {"get_game_output", "get_game_state", "get_running_games", "start_fast_minecraft",
      "start_minecraft", "start_minecraft_connected", "start_minecraft_with_profiler",
      "stop_minecraft"}},
    {"accounts",
     {"account_exist", "add_free_account", "get_all_accounts", "get_current_profile",
      "remove_account", "rename_free_account", "set_current_profile", "swap_accounts"}},
    {"accounts/microsoft",
     {"account_get_textures", "account_reset_skin", "account_set_cape", "account_set_skin",
      "account_upload_skin", "apply_saved_skin", "get_microsoft_oauth_url"}},
    {"accounts/service", {"fernwick_account", "fernwick_login", "fernwick_logout"}},
    {"store",
     {"delete_installation_snapshot", "delete_legacy_store", "dismiss_modpack_rollback",
      "get_legacy_store_info", "get_resource_store_stats", "installation_saves_size",
      "list_installation_snapshots", "pending_modpack_rollbacks", "restore_installation_snapshot",
      "sweep_resource_store"}},
    {"content/search",
     {"download_modification", "get_modification_categories", "search_modifications"}},
    {"content/modpacks",
     {"apply_modpack_update", "check_mod_updates", "check_resourcepack_updates",
      "check_shader_updates", "get_modpack_versions", "install_modpack", "plan_modpack_update",
      "reinstall_modpack", "unlink_modpack"}},
    {"skins",
     {"apply_saved_skin_to_fernwick",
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
      "upload_skin"}},
    {"import",
     {"detect_launchers", "import_launcher_instances", "import_modpack_archive",
      "scan_launcher_instances"}},
    {"coop/lobby",
     {"change_lobby_installation", "close_lobby", "coop_service_online", "create_lobby",
      "get_lobby_candidates", "get_lobby_installation_options", "get_lobby_mod_share",
      "get_lobby_state", "join_lobby", "kick_lobby_player", "leave_lobby",
      "prepare_lobby_installation", "refresh_lobby"}},
    {"social/feed", {"social_add_comment",     "social_bookmark_post",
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
                     "social_update_profile",  "social_view_post"}},
    {"social/catalog", {"server_details", "server_rules", "servers_catalog"}},
    {"social/news", {"get_news", "get_news_image"}},
    {"telemetry/presence", {"discord_set_activity"}},
    {"telemetry/updater",
     {"check_for_update", "download_and_install_update", "get_launcher_releases"}},
};

// The commands expected to have `direct` set. All seven belong to the `app` folder, whose other
// two names, `cancel_download` and `cancel_import`, are not direct.
const std::set<std::string_view> kDirect = {
    "get_build_info",   "get_build_time",         "has_launcher_start",     "open_devtools",
    "startup_timeline", "take_pending_deep_link", "updater_install_support"};

// Works from the parts to the whole: each folder is compared with its group, and the names
// gathered on the way are then compared with the flat list. A failure in the loop names the
// folder, while one after it points at the flat list or the count.
TEST(CommandList, TheVocabularyHasExactlyTheNamesOfEveryFolder) {
  const auto groups = command::command_groups();
  // Has to be fatal, because the loop uses one index for both lists and a shorter `kByFolder`
  // would be read past its end.
  ASSERT_EQ(groups.size(), kByFolder.size());
  std::vector<std::string_view> expected;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // Folders are matched by position, so a new group has to be inserted at the same place in both
    // lists, not just added somewhere.
    EXPECT_EQ(groups[i].folder, kByFolder[i].first);
    // The comparison covers length and order as well as content: the same names in a different
    // order fail here.
    EXPECT_TRUE(std::ranges::equal(groups[i].names, kByFolder[i].second)) << groups[i].folder;
    expected.insert(expected.end(), kByFolder[i].second.begin(), kByFolder[i].second.end());
  }
  // Joining the folders doesn't give a sorted list, for instance `updater_install_support` of the
  // first folder is followed by `check_proxy_connection` of the second. Sorting makes the result
  // comparable with `kCommandNames`.
  std::ranges::sort(expected);
  // A name listed under two folders counts twice, so the total also notices a duplicate. The
  // number has to be changed by hand with every command added or dropped.
  EXPECT_EQ(expected.size(), 213u);
  // Passing also shows that `kCommandNames` is sorted, which the binary search in the last test
  // relies on.
  EXPECT_TRUE(std::ranges::equal(expected, command::kCommandNames));
  // Both sides are sets, so the order of `kDirectCommandNames` is free and a repeated entry in it
  // would go unnoticed.
  EXPECT_EQ(std::set<std::string_view>(command::kDirectCommandNames.begin(),
                                       command::kDirectCommandNames.end()),
            kDirect);
}

// A name leads to a folder: every area registers only the names of its own group.
TEST(CommandList, EveryAreaRegistersOnlyTheNamesOfItsFolder) {
  // The check runs one way only: a registered name must belong to the area's folder, but a
  // folder's name that no area registers isn't reported here.
  for (const AreaCommands& area : area_commands()) {
    // Looks the folder up by the first half of each pair. Areas are found by name, so their order,
    // unlike that of the groups, doesn't matter.
    const auto group =
        std::ranges::find(kByFolder, area.folder, [](const auto& entry) { return entry.first; });
    // Stops the test before `group` is dereferenced below, since an unknown folder leaves it at
    // the end of the list.
    ASSERT_NE(group, kByFolder.end()) << area.folder;
    for (const command::Command& entry : area.table()) {
      // Binary search needs the folder's names in sorted order; a name put in the wrong place in
      // `kByFolder` could be reported as foreign although it is there.
      EXPECT_TRUE(std::ranges::binary_search(group->second, entry.name))
          << entry.name << " registered by " << area.folder;
    }
  }
}

// Combines two views of the commands: the plain list, for checks on each entry, and a dispatcher
// built from the same source, for lookups by name.
TEST(CommandList, EveryRegisteredCommandIsANamedCommandOfItsKind) {
  const auto commands = all_commands();
  for (const auto& entry : commands) {
    EXPECT_TRUE(std::ranges::binary_search(command::kCommandNames, entry.name)) << entry.name;
    // Compares both ways: a command in `kDirect` without a direct handler fails, and so does one
    // with a direct handler that isn't in `kDirect`.
    EXPECT_EQ(static_cast<bool>(entry.direct), kDirect.contains(entry.name)) << entry.name;
  }
  // The context is never run, since only lookups are made and no command is dispatched. It is
  // declared before the dispatcher so that it outlives the executor handed over.
  boost::asio::io_context io;
  const command::Dispatcher dispatcher(io.get_executor(), all_commands());
  // The loop above sees only what is registered and would pass if a direct command were missing
  // altogether, so each one is looked up here as well.
  for (const auto name : kDirect) EXPECT_NE(dispatcher.find(name), nullptr) << name;
  // The two `app` commands outside `kDirect` aren't covered by that loop and are looked up by
  // name.
  EXPECT_NE(dispatcher.find("cancel_download"), nullptr);
  EXPECT_NE(dispatcher.find("cancel_import"), nullptr);
}

}  // namespace
}  // namespace fernwick::app
