/*
 * Builds the table rows for launcher-wide commands: build facts, configuration, proxy and update
 * checks, main media, fonts, logs and presence. Most arguments are fixed, while the media path and
 * the reachable address come from the world passed in, and the configuration is read back through
 * the client. The media rows form a sequence in which one file is added, listed, selected, read
 * and deleted.
 */
#include "app/bridge_table/bridge_table.h"

namespace fernwick::test::bridge {

using nlohmann::json;

Rows launcher_rows(const BridgeWorld& world) {
  // Only the add row needs the full path in the downloads folder. Selecting and deleting use the
  // bare `kMediaFile` name, so they depend on the add having run and on it keeping that name.
  const std::string media = (world.downloads() / Seeded::kMediaFile).string();
  return {
      value("get_build_info", json::object()),
      value("get_build_time", json::object()),
      value("has_launcher_start", json::object()),
      value("take_pending_deep_link", json::object()),
      value("updater_install_support", json::object()),
      value("open_devtools", json::object()),
      value("startup_timeline", json::object()),
      // Nothing runs under these ids: cancelling them is no failure.
      value("cancel_download", {{"id", "mod-download:bridge-mod"}}),
      value("cancel_import", {{"id", "import:multimc"}}),

      value("get_common_config", json::object()),
      // The settings page saves what it read, changed or not.
      late(value("save_common_config", nullptr),
           [](const BridgeClient& client) {
             // The configuration is read when the arguments are built and goes back untouched
             // under `config`, so saving it shouldn't alter what later rows see.
             return json{{"config", json::parse(client.call("get_common_config").body)}};
           }),
      value("check_proxy_connection", {{"url", world.reachable_url()}}),
      value("put_off_update", {{"version", "99.0.0"}}),
      value("get_put_off_update", json::object()),

      value("add_main_media", {{"path", media}}),
      value("list_main_media", json::object()),
      value("select_main_media", {{"name", Seeded::kMediaFile}}),
      value("get_main_media", json::object()),
      value("get_main_animation", json::object()),
      value("get_coop_animation", json::object()),
      refusal("open_main_media_dir", json::object(),
              "headless, the launcher has no desktop session to open a folder in",
              "No desktop session"),
      value("delete_main_media", {{"name", Seeded::kMediaFile}}),
      value("clear_main_media", json::object()),

      value("get_installed_font_families", json::object()),
      value("upload_logs_to_pastebin",
            {{"content", "[12:00:00] [main/INFO]: Loading\n[12:00:01] [main/ERROR]: Crash\n"}}),
      value("discord_set_activity", {{"key", "main"}}),

      value("check_for_update", json::object()),
      refusal("get_launcher_releases", {{"page", 0}, {"pageSize", 10}},
              "the fake update service publishes no release list", "404"),
      refusal("download_and_install_update", json::object(),
              "the launcher does not run from an AppImage, so there is nothing to replace"),
  };
}

}  // namespace fernwick::test::bridge
