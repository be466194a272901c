/*
 * Holds the loader table and the loader type's names against a list written out by hand. The first
 * loop walks the table and collects its types; the second looks up each expected type and compares
 * its flag, name, version id and JSON text.
 */
#include "game/loaders/loader_table.h"

#include <set>

#include <gtest/gtest.h>

#include "serde/json.h"

namespace fernwick::game::loaders {
namespace {

using settings::ModloaderType;

// Every loader type has one row, its name is the installation record's text both ways, and its
// version folders are named with its own infix.
TEST(LoaderTableTest, EveryTypeHasOneRowItsNameAndItsVersionFolder) {
  struct Case {
    ModloaderType type;
    const char* name;
    const char* folder;
    const char* jvm_flag;
  };
  // Game and loader versions are the same in all rows, so only the infix differs between folders.
  // Quilt alone has a JVM flag.
  const Case cases[] = {
      {ModloaderType::kForge, "Forge", "1.20.1-forge-47.2.0", ""},
      {ModloaderType::kNeoForge, "NeoForge", "1.20.1-neoforge-47.2.0", ""},
      {ModloaderType::kFabric, "Fabric", "1.20.1-fabric-47.2.0", ""},
      {ModloaderType::kQuilt, "Quilt", "1.20.1-quilt-47.2.0", "-Dloader.disable_forked_guis=true"},
  };
  std::set<ModloaderType> rows;
  for (const auto& row : loader_table()) {
    // insert reports false for a type already seen, so a duplicate row fails here. The size check
    // after the loop catches a missing row.
    EXPECT_TRUE(rows.insert(row.type).second) << settings::loader_name(row.type);
    EXPECT_NE(row.install, nullptr);
    EXPECT_NE(row.listed_version, nullptr);
  }
  EXPECT_EQ(rows.size(), std::size(cases));
  for (const auto& c : cases) {
    EXPECT_EQ(loader_row(c.type).type, c.type) << c.name;
    EXPECT_EQ(loader_row(c.type).jvm_flag, c.jvm_flag) << c.name;
    EXPECT_EQ(settings::loader_name(c.type), c.name);
    EXPECT_EQ(settings::loader_version_id(c.type, "1.20.1", "47.2.0"), c.folder);
    const std::string json = "\"" + std::string(c.name) + "\"";
    EXPECT_EQ(serde::to_json(c.type), json);
    EXPECT_EQ(serde::from_json<ModloaderType>(json), c.type);
  }
  // Names are matched with their case: "Forge" parses, "forge" throws.
  EXPECT_THROW(serde::from_json<ModloaderType>("\"forge\""), std::exception);
}

}  // namespace
}  // namespace fernwick::game::loaders
