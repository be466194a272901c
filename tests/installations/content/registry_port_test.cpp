/*
 * Drives the port that registry_installations puts over an InstallationService, with a real
 * service whose folder lies in a temporary root and whose saves land in a vector. The port is
 * first asked before anything is loaded; then one installation is loaded, listed and overwritten
 * from a snapshot. The outcome is read back through the service, so the answer of the port and the
 * stored record are checked against each other.
 */
#include "installations/content/registry_port.h"

#include <gtest/gtest.h>

#include "serde/json.h"
#include "support/files.h"

namespace fernwick::installations::content {
namespace {


TEST(RegistryPort, ARestoreWritesExactlyTheSnapshotFieldsBack) {
  test::TempFolder root;
  registry::InstallationContext context;
  context.installations_dir = [&] { return root / "installations"; };
  std::vector<std::string> saves;
  context.save = [&](const registry::InstallationConfiguration&) { saves.push_back("saved"); };
  registry::InstallationService service(context);
  const auto port = registry_installations(service);
  // Before a load there is no list at all, which nullopt keeps apart from an empty one, and
  // applying a snapshot throws.
  EXPECT_EQ(port->list(), std::nullopt);
  EXPECT_THROW(port->apply_snapshot("a", {}), Error);

  registry::InstallationConfiguration config;
  registry::Installation installation;
  installation.id = "a";
  installation.name = "Keep me";
  installation.version = "1.21.4";
  // The snapshot below carries no modloader, so this one must be gone afterwards: a field the
  // snapshot leaves out is cleared, not kept.
  installation.modloader = serde::from_json<registry::Modloader>(R"({"type":"Fabric"})");
  config.installations.push_back(installation);
  ASSERT_TRUE(service.load(config));

  const auto places = port->list();
  ASSERT_EQ(places->size(), 1u);
  EXPECT_EQ(places->at(0).game_dir, root / "installations" / "a");
  EXPECT_FALSE(places->at(0).has_optifine);

  // The snapshot's version type stands as it was recorded, and the answer is the record's JSON
  // with its keys in the record's order.
  store::Snapshot snapshot{
      .version = "1.20.1",
      .version_type = "release",
      .linked_modpack =
          registry::LinkedModpack{
              .source = "modrinth", .project_id = "p", .version_id = "v", .name = "Pack"},
      .mods_count = 7};
  const auto updated = port->apply_snapshot("a", snapshot);
  const auto stored = service.find("a");
  EXPECT_EQ(stored->version, "1.20.1");
  EXPECT_EQ(stored->version_type, "release");
  EXPECT_EQ(stored->modloader, std::nullopt);
  EXPECT_EQ(stored->linked_modpack, snapshot.linked_modpack);
  EXPECT_EQ(stored->mods_count, 7u);
  EXPECT_EQ(stored->name, "Keep me");
  EXPECT_EQ(updated.text, serde::to_json(*stored));
  EXPECT_TRUE(updated.text.starts_with(R"({"id":"a","name":"Keep me",)")) << updated.text;
  EXPECT_FALSE(saves.empty());
  EXPECT_THROW(port->apply_snapshot("nobody", snapshot), Error);
}

}  // namespace
}  // namespace fernwick::installations::content
