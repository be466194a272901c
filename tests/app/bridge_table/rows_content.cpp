/*
 * Builds the table of content commands: searching and downloading a mod, update checks, the life
 * of an installed modpack, and imports from another launcher or an archive. The rows run in order
 * against one launcher and share its state, so their sequence matters. The pack is reinstalled at
 * bp-1, then updated to bp-2, and the snapshot rows that follow work on what the update left
 * behind. Unlinking comes after them, because reinstalling needs the link to a pack, as the
 * refused row for Plain shows. Ids that exist only during the run are looked up through the client
 * by newest_snapshot.
 */
#include "app/bridge_table/bridge_table.h"

namespace fernwick::test::bridge {

using nlohmann::json;

namespace {

/// The newest snapshot of the pack installation (the update row made it).
std::string newest_snapshot(const BridgeClient& client) {
  // The arguments are raw JSON text, so the id is spelled out here and has to stay equal to
  // Seeded::kPack. A body that is not JSON makes parse throw.
  const json snapshots =
      json::parse(client.call("list_installation_snapshots", R"({"id":"Pack"})").body);
  // front() on an empty array is undefined, so this check must come first. The fallback text then
  // travels on as the snapshotId of the calling row.
  if (!snapshots.is_array() || snapshots.empty()) return "no snapshot";
  // Taking the first entry as the newest relies on the command listing snapshots newest first.
  return snapshots.front().at("id");
}

}  // namespace

// Both content services are the fake of support/fakes/content_services.h; the pack installation
// came from its Modrinth pack, version 1.0.0, and 1.1.0 is published.
Rows content_rows(const BridgeWorld& world) {
  // Shared by the rows whose only argument is the pack installation's id.
  const json pack = {{"id", Seeded::kPack}};
  // The scan and the import get the same root, so "Old Survival" is looked for in the folder that
  // was scanned.
  const std::string multimc = (world.home() / ".local/share/multimc").string();
  return {
      value("get_modification_categories", {{"source", "modrinth"}, {"projectType", "mod"}}),
      value("search_modifications", {{"source", "modrinth"},
                                     {"projectType", "mod"},
                                     {"offset", 0},
                                     {"pageSize", 20},
                                     {"searchFilter", "bridge"},
                                     {"gameVersion", "1.21.1"},
                                     {"modloader", "fabric"},
                                     {"sort", "relevance"},
                                     {"categories", json::array()},
                                     {"excludedCategories", json::array()}}),
      value("download_modification", {{"source", "modrinth"},
                                      {"installationId", Seeded::kFabric},
                                      {"modificationId", Seeded::kModProject},
                                      {"modificationName", "Bridge Mod"},
                                      {"gameVersion", "1.21.1"},
                                      {"loader", "fabric"},
                                      {"iconUrl", nullptr},
                                      {"websiteUrl", nullptr},
                                      {"contentType", "mod"},
                                      {"author", "bridge"}}),
      value("check_mod_updates", {{"id", Seeded::kFabric}}),
      value("check_resourcepack_updates", {{"id", Seeded::kPlain}}),
      value("check_shader_updates", {{"id", Seeded::kPlain}}),

      value("get_modpack_versions", {{"source", "modrinth"}, {"modpackId", Seeded::kPackProject}}),
      value("plan_modpack_update",
            {{"id", Seeded::kPack}, {"versionId", Seeded::kPackNextVersion}}),
      refusal("reinstall_modpack", {{"id", Seeded::kPlain}, {"versionId", Seeded::kPackVersion}},
              "Plain was never installed from a pack", "Installation is not linked to a modpack"),
      value("reinstall_modpack", {{"id", Seeded::kPack}, {"versionId", Seeded::kPackVersion}}),
      value(
          "apply_modpack_update",
          {{"id", Seeded::kPack}, {"versionId", Seeded::kPackNextVersion}, {"backupSaves", true}}),
      value("list_installation_snapshots", pack),
      late(value("restore_installation_snapshot", nullptr),
           [](const BridgeClient& client) {
             // The id cannot be written into the table, since the snapshot exists only after
             // apply_modpack_update has run.
             return json{{"id", Seeded::kPack}, {"snapshotId", newest_snapshot(client)}};
           }),
      late(value("delete_installation_snapshot", nullptr),
           [](const BridgeClient& client) {
             // Asks for the list again instead of reusing the restored id, so it deletes whichever
             // snapshot stands first after the restore.
             return json{{"id", Seeded::kPack}, {"snapshotId", newest_snapshot(client)}};
           }),
      value("unlink_modpack", pack),
      value("install_modpack", {{"source", "modrinth"},
                                {"modpackId", Seeded::kPackProject},
                                {"modpackName", "Bridge Pack"},
                                {"iconUrl", nullptr},
                                {"websiteUrl", nullptr},
                                {"author", "bridge"},
                                {"versionId", Seeded::kPackVersion},
                                {"installationName", "Bridge Pack again"}}),

      value("detect_launchers", json::object()),
      value("scan_launcher_instances", {{"kind", "multimc"}, {"root", multimc}}),
      value("import_launcher_instances",
            {{"kind", "multimc"}, {"root", multimc}, {"ids", {"Old Survival"}}}),
      value("import_modpack_archive",
            {{"path", (world.downloads() / "Exported Survival.zip").string()}}),
  };
}

}  // namespace fernwick::test::bridge
