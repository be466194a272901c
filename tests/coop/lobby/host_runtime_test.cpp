/*
 * Seeds four installations, asks host_runtime_of for each by id and compares the JSON text of the
 * result. The comparison is on the whole text, so key order and left-out keys count as much as the
 * values.
 */
#include "coop/lobby/host_runtime.h"

#include <gtest/gtest.h>

#include "coop/lobby/lobby_candidates.h"
#include "seeded_installations.h"
#include "serde/json.h"

namespace fernwick::coop::lobby {
namespace {

using seeded::installation;
using seeded::pack;
using seeded::SeededInstallations;
using settings::ModloaderType;

// What the host sends for its installation: the loader always (vanilla without one), the
// content only for a loader installation without a modpack, absent parts left out.
TEST(HostRuntimeTest, TheHostReportsItsLoaderAlwaysAndItsContentOnlyForALoaderInstallation) {
  SeededInstallations seeded;
  seeded.add(installation("plain", "1.20.1"), {"a"});
  auto fabric = installation("fabric", "1.20.1", ModloaderType::kFabric);
  // Without a version the loader object must hold the type alone, not a null version.
  fabric.modloader->version.reset();
  seeded.add(fabric, {"a"});
  // Nothing is installed here, so the mods key is expected to be absent rather than an empty list.
  seeded.add(installation("fabric-empty", "1.20.1", ModloaderType::kFabric));
  auto linked = installation("linked", "1.20.1", ModloaderType::kNeoForge);
  // The linked modpack stands in for the content: mod a is installed below, yet the expected text
  // has no mods key.
  linked.linked_modpack = pack("modrinth", "P", "pv");
  seeded.add(linked, {"a"});

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", R"({"mc_version":"1.20.1","loader":{"type":"vanilla"}})"},
      {"fabric",
       R"({"mc_version":"1.20.1","loader":{"type":"fabric"},"mods":[)"
       R"({"source":"modrinth","project_id":"a","version_id":"a-v","file_name":"a.jar","name":"a","kind":"mod"}]})"},
      {"fabric-empty", R"({"mc_version":"1.20.1","loader":{"type":"fabric","version":"0.15.0"}})"},
      {"linked",
       R"({"mc_version":"1.20.1","loader":{"type":"neoforge","version":"0.15.0"},)"
       R"("modpack":{"source":"modrinth","project_id":"P","version_id":"pv","name":"Pack","icon_url":null}})"},
  };
  for (const auto& [id, expected] : cases) {
    SCOPED_TRACE(id);
    const auto runtime = host_runtime_of(seeded.installations(), id);
    ASSERT_TRUE(runtime.has_value());
    EXPECT_EQ(serde::to_json(*runtime), expected);
  }
  // An id that is not registered gives no runtime, not an empty one.
  EXPECT_FALSE(host_runtime_of(seeded.installations(), "missing").has_value());
}

}  // namespace
}  // namespace fernwick::coop::lobby
