/*
 * Builds the table rows for the bridge commands that deal with installations, their content
 * folders, storage and the resource store. Each row pairs a command name with its JSON arguments
 * and the kind of answer expected: a value, or a refusal with its reason. Arguments that depend on
 * the launcher's current state are made by a function that queries the client instead of being
 * written into the table. Later rows lean on what earlier ones leave behind, such as a copied
 * installation or an added file, so a row can't be moved without checking which others name the
 * same thing.
 */
#include "app/bridge_table/bridge_table.h"

#include "support/installation_json.h"

namespace fernwick::test::bridge {

using nlohmann::json;

namespace {

/// The id of the installation the page shows under `name`.
std::string installation_named(const BridgeClient& client, const std::string& name) {
  // Asks the launcher for its list afresh on each call, so a rename or copy made by an earlier row
  // is seen. The first match wins if two installations share a name, and an entry without `name`
  // makes `at` throw.
  for (const json& installation : json::parse(client.call("get_all_installations").body)) {
    if (installation.at("name") == name) return installation.at("id");
  }
  // With no match the sentence itself is returned in place of an id, so the request that uses it
  // carries the name that was looked for.
  return "no installation named " + name;
}

/// Headless, the opener refuses: no desktop session to open a folder in.
Row opens(std::string command, json args) {
  // `command` and `args` are taken by value and moved on, so each row owns its own arguments. The
  // last string is the piece of the error text that identifies this refusal.
  return refusal(std::move(command), std::move(args),
                 "headless, the launcher has no desktop session to open the folder in",
                 "No desktop session");
}

/// These hand the file or folder to the opener in the background and answer at once; the
/// table's PATH leads `xdg-open` to a script that only notes it.
Row reveals(std::string command, json args) { return value(std::move(command), std::move(args)); }

}  // namespace

// The world supplies the paths that differ from run to run, while ids and file names come from
// `Seeded`. The list is assembled before its deferred arguments are, which is why nothing here may
// call the launcher directly.
Rows installation_rows(const BridgeWorld& world) {
  const json plain = {{"id", Seeded::kPlain}};
  // Builds the id and filename pair that the single-file commands take. The name is a std::string
  // so that a suffix can be joined to a seeded name, as the rows that toggle a file back do.
  const auto file_of = [](const char* installation, const std::string& name) {
    return json{{"id", installation}, {"filename", name}};
  };
  // `add_installation_icon` is given the `icon.png` in the downloads folder, whereas showing and
  // deleting name the file of the same name under `icons` in the data directory. The add therefore
  // has to stay ahead of both.
  const std::string icon = (world.data_dir() / "icons" / "icon.png").string();
  const std::string downloads = world.downloads().string();
  // Toggles come in pairs: the first names the file as seeded, the second the same name with
  // `.disabled` added, which puts it back for later rows. The iris, Sphax and Complementary files
  // are added, then shown, then deleted, in that order.
  return {
      value("get_all_installations", json::object()),
      value("get_installation", plain),
      value("get_current_installation", json::object()),
      value("add_installation", {{"installation", new_installation_json("Fresh", "fake-1")}}),
      value("copy_installation", {{"id", Seeded::kFabric}, {"name", "Fabric copy"}}),
      // The page sends the whole record back with the field the player changed.
      late(value("update_installation", nullptr),
           [](const BridgeClient& client) {
             // Fetches the record only when the arguments are needed, so edits made by earlier
             // rows are sent back unchanged rather than overwritten with seeded values.
             json installation =
                 json::parse(client.call("get_installation", R"({"id":"Fabric"})").body);
             installation["name"] = "Fabric 1.21.1";
             installation["java_settings"]["xmx"] = 4096;
             return json{{"installation", installation}};
           }),
      value("swap_installations", {{"index1", 0}, {"index2", 1}}),
      value("set_current_installation", {{"installation", Seeded::kFabric}}),
      value(
          "add_server_to_list",
          {{"installation", Seeded::kPlain}, {"address", "play.example.net"}, {"name", "Example"}}),
      opens("open_installation_dir", plain),
      opens("open_installation_logs", plain),
      opens("open_installation_screen_dir", plain),
      opens("open_installation_resourcepacks_dir", plain),
      refusal("open_minecraft_subdir", {{"subdir", "screenshots"}},
              "headless, the launcher has no desktop session to open a folder in",
              "No desktop session"),
      value("get_installation_icon_list", json::object()),
      value("add_installation_icon", {{"path", downloads + "/icon.png"}}),
      reveals("show_installation_icon", {{"path", icon}}),
      value("delete_installation_icon", {{"path", icon}}),
      late(value("remove_installation", nullptr),
           [](const BridgeClient& client) {
             // The copy's id isn't known when the table is written, only the name `Fabric copy`
             // given in the copy row, so it is looked up here. Removing the copy leaves the seeded
             // Fabric installation for the rows below that still use it.
             return json{{"id", installation_named(client, "Fabric copy")}};
           }),

      value("get_installation_mods", plain),
      value("get_installation_resourcepacks", plain),
      value("get_installation_shaders", plain),
      value("get_mod_icon", file_of(Seeded::kPlain, Seeded::kModFile)),
      value("get_resourcepack_icon", file_of(Seeded::kPlain, Seeded::kResourcePackFile)),
      value("installation_supports_shaders", plain),
      value("installation_supports_shaders", {{"id", Seeded::kFabric}}),
      value("toggle_mod", file_of(Seeded::kPlain, Seeded::kModFile)),
      value("toggle_mod", file_of(Seeded::kPlain, std::string(Seeded::kModFile) + ".disabled")),
      value("toggle_mod", file_of(Seeded::kPlain, Seeded::kDisabledModFile)),
      value("toggle_resourcepack", file_of(Seeded::kPlain, Seeded::kResourcePackFile)),
      value("toggle_resourcepack",
            file_of(Seeded::kPlain, std::string(Seeded::kResourcePackFile) + ".disabled")),
      value("toggle_shader", file_of(Seeded::kPlain, Seeded::kShaderFile)),
      value("toggle_shader",
            file_of(Seeded::kPlain, std::string(Seeded::kShaderFile) + ".disabled")),
      value("add_mod_files", {{"id", Seeded::kPlain}, {"paths", {downloads + "/iris-1.7.0.jar"}}}),
      value("add_resourcepack_files",
            {{"id", Seeded::kPlain}, {"paths", {downloads + "/Sphax.zip"}}}),
      value("add_shader_files",
            {{"id", Seeded::kPlain}, {"paths", {downloads + "/Complementary.zip"}}}),
      reveals("show_mod_file", file_of(Seeded::kPlain, "iris-1.7.0.jar")),
      reveals("show_resourcepack_file", file_of(Seeded::kPlain, "Sphax.zip")),
      reveals("show_shader_file", file_of(Seeded::kPlain, "Complementary.zip")),
      reveals("open_installation_mods_dir", plain),
      reveals("open_installation_shaders_dir", plain),
      value("watch_mods_dir", plain),
      value("watch_resourcepacks_dir", plain),
      value("watch_shaders_dir", plain),
      value("unwatch_mods_dir", plain),
      value("unwatch_resourcepacks_dir", plain),
      value("unwatch_shaders_dir", plain),
      value("delete_mod", file_of(Seeded::kPlain, "iris-1.7.0.jar")),
      value("delete_resourcepack", file_of(Seeded::kPlain, "Sphax.zip")),
      value("delete_shader", file_of(Seeded::kPlain, "Complementary.zip")),
      value("clear_installation_mods", {{"id", Seeded::kFabric}}),

      value("get_storage_info", json::object()),
      value("get_cache_info", json::object()),
      value("clear_cache",
            {{"options",
              {{"versions", false}, {"assets", false}, {"libraries", false}, {"logs", true}}}}),

      value("get_resource_store_stats", json::object()),
      value("installation_saves_size", {{"id", Seeded::kPack}}),
      value("list_installation_snapshots", {{"id", Seeded::kPack}}),
      value("pending_modpack_rollbacks", json::object()),
      value("dismiss_modpack_rollback", {{"id", Seeded::kPack}}),
      value("get_legacy_store_info", json::object()),
      refusal("delete_legacy_store", json::object(),
              "the seeded home has no store of the older layout to delete", "No such file"),
      value("sweep_resource_store", json::object()),
  };
}

}  // namespace fernwick::test::bridge
