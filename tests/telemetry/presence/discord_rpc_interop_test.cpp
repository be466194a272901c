// The fake Discord of the test kit, checked once against an independent IPC client, so that
// what the presence tests prove against it holds for a real Discord as well.
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/process.h"
#include "support/fakes/fake_discord.h"
#include "support/files.h"

namespace fernwick::test {
namespace {

TEST(FakeDiscordInterop, AnIndependentClientConnectsShowsAndClearsItsActivity) {
  const std::filesystem::path client_dir = FERNWICK_TEST_DATA "/discord_rpc";
  ASSERT_TRUE(std::filesystem::exists(client_dir / "node_modules/@xhayper/discord-rpc"))
      << "the npm client is missing: run scripts/deps.sh";
  TempFolder runtime;
  FakeDiscord discord(runtime.path(), 0);
  platform::Command node;
  node.program = "node";
  node.args = {(client_dir / "check_fake_discord.mjs").string(), "1183829393371365456"};
  node.working_dir = client_dir;
  node.env = {{"XDG_RUNTIME_DIR", runtime.path().string()}};
  const auto result = platform::run_and_capture(node, std::chrono::seconds(60));
  ASSERT_TRUE(result.status.success()) << result.out << result.err;
  EXPECT_EQ(result.out, "ok\n");

  std::vector<nlohmann::json> commands;
  std::size_t handshakes = 0;
  for (const auto& frame : discord.frames()) {
    if (frame.opcode == 0) {
      ++handshakes;
      EXPECT_EQ(nlohmann::json::parse(frame.payload),
                nlohmann::json::parse(R"({"v":1,"client_id":"1183829393371365456"})"));
    }
    if (frame.opcode == 1) commands.push_back(nlohmann::json::parse(frame.payload));
  }
  EXPECT_EQ(handshakes, 1u);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0]["cmd"], "SET_ACTIVITY");
  EXPECT_EQ(commands[0]["args"]["activity"]["details"], "In the main menu");
  EXPECT_TRUE(commands[0]["args"]["pid"].is_number());
  EXPECT_EQ(commands[1]["cmd"], "SET_ACTIVITY");
  EXPECT_FALSE(commands[1]["args"].contains("activity"));
}

}  // namespace
}  // namespace fernwick::test
