// Every registered command, called through the bridge of the built launcher with the argument
// record the page sends for a seeded player's home: each answers (a value, or a refusal with a
// sentence), the launcher lives on, and it answers the next call. One launcher per area.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/bridge_table/bridge_table.h"
#include "app/command_list.h"

namespace fernwick::test::bridge {
namespace {

class BridgeTableTest : public ::testing::Test {
 protected:
  BridgeWorld world_;
};

// A command joins the table by being registered: one without a row fails here, and so does a
// row whose command is not registered (a misspelt name would otherwise test a 404).
TEST_F(BridgeTableTest, EveryRegisteredCommandHasARow) {
  std::set<std::string> rowed;
  using AreaRows = Rows (*)(const BridgeWorld&);
  for (const AreaRows area : {&launcher_rows, &installation_rows, &game_rows, &account_rows,
                              &content_rows, &coop_rows, &social_rows}) {
    for (const Row& row : area(world_)) rowed.insert(row.command);
  }
  std::set<std::string> registered;
  for (const auto& command : app::all_commands()) {
    registered.insert(std::string(command.name));
    EXPECT_TRUE(rowed.contains(std::string(command.name)))
        << command.name << " is registered but has no row in tests/app/bridge_table";
  }
  for (const auto& name : rowed)
    EXPECT_TRUE(registered.contains(name)) << name << " has a row but is no registered command";
}

TEST_F(BridgeTableTest, LauncherCommandsAnswer) {
  ASSERT_NO_FATAL_FAILURE(world_.start());
  world_.run(launcher_rows(world_));
}

TEST_F(BridgeTableTest, InstallationCommandsAnswer) {
  ASSERT_NO_FATAL_FAILURE(world_.start());
  world_.run(installation_rows(world_));
}

TEST_F(BridgeTableTest, GameCommandsAnswer) {
  ASSERT_NO_FATAL_FAILURE(world_.start());
  world_.run(game_rows(world_));
}

TEST_F(BridgeTableTest, AccountCommandsAnswer) {
  ASSERT_NO_FATAL_FAILURE(world_.start());
  world_.run(account_rows(world_));
}

TEST_F(BridgeTableTest, ContentCommandsAnswer) {
  ASSERT_NO_FATAL_FAILURE(world_.start());
  world_.run(content_rows(world_));
}

TEST_F(BridgeTableTest, CoopCommandsAnswer) {
  ASSERT_NO_FATAL_FAILURE(world_.start());
  world_.run(coop_rows(world_));
}

TEST_F(BridgeTableTest, SocialCommandsAnswer) {
  ASSERT_NO_FATAL_FAILURE(world_.start());
  world_.run(social_rows(world_));
}

}  // namespace
}  // namespace fernwick::test::bridge
