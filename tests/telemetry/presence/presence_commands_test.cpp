#include "telemetry/presence/presence_commands.h"

#include <atomic>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/runtime.h"
#include "support/command_call.h"
#include "support/fakes/fake_discord.h"
#include "support/files.h"
#include "support/wait_until.h"
#include "telemetry/presence/presence.h"

namespace fernwick::telemetry::presence {
namespace {

// The process's presence over a fake Discord, with show_discord switchable.
struct PresenceFixture {
  test::TempFolder runtime;
  test::FakeDiscord discord{runtime.path(), 0};
  std::shared_ptr<std::atomic<bool>> show = std::make_shared<std::atomic<bool>>(true);

  explicit PresenceFixture(std::string language = "en-US") {
    PresenceWiring wiring;
    wiring.worker.application_id = "1183829393371365456";
    wiring.worker.language = [language] { return language; };
    const auto folder = runtime.path();
    wiring.worker.ipc_paths = [folder] {
      return std::vector<std::filesystem::path>{folder / "discord-ipc-0"};
    };
    wiring.worker.retry_pause = std::chrono::milliseconds(1);
    wiring.show_discord = [flag = show] { return flag->load(); };
    configure_presence(std::move(wiring));
  }

  std::vector<std::string> shown() const {
    std::vector<std::string> details;
    for (const auto& frame : discord.frames()) {
      if (frame.opcode != 1) continue;
      const auto args = nlohmann::json::parse(frame.payload)["args"];
      details.push_back(args.contains("activity") ? args["activity"]["details"].get<std::string>()
                                                  : "(cleared)");
    }
    return details;
  }
  bool shows(std::size_t count) const {
    return test::wait_until([&] { return shown().size() >= count; });
  }
};

TEST(PresenceCommands, TheViewKeyShowsItsTextOrItselfAndAnswersNull) {
  PresenceFixture presence;
  Runtime runtime(2);
  const auto table = presence_commands();
  for (const char* key : {"discord.status.servers", "discord.status.unknwon"}) {
    const auto answer = test::call_command(table, "discord_set_activity",
                                           nlohmann::json{{"key", key}}.dump(), runtime);
    EXPECT_EQ(answer.kind, command::Answer::Kind::kJson);
    EXPECT_EQ(answer.body, "null");
  }
  ASSERT_TRUE(presence.shows(2));
  EXPECT_EQ(presence.shown(),
            (std::vector<std::string>{"Browsing servers", "discord.status.unknwon"}));
  const auto missing = test::call_command(table, "discord_set_activity", "{}", runtime);
  EXPECT_EQ(missing.body,
            "invalid args `key` for command `discord_set_activity`: command discord_set_activity "
            "missing required key key");
}

TEST(PresenceCommands, WithThePresenceOffNothingIsSentAndTheAnswerIsStillNull) {
  PresenceFixture presence;
  Runtime runtime(2);
  presence.show->store(false);
  const auto answer = test::call_command(presence_commands(), "discord_set_activity",
                                         R"({"key":"discord.status.news"})", runtime);
  EXPECT_EQ(answer.body, "null");
  set_discord_activity("Играет в Survival");
  presence.show->store(true);
  set_discord_activity("В главном меню");
  ASSERT_TRUE(presence.shows(1));
  EXPECT_EQ(presence.shown(), std::vector<std::string>{"В главном меню"});
}

TEST(PresenceCommands, ASettingsSaveConnectsOrClears) {
  PresenceFixture presence("ru-RU");
  follow_show_discord(true);
  ASSERT_TRUE(presence.shows(1));
  follow_show_discord(false);  // waits for the clearing
  presence.show->store(false);
  discord_set_activity_impl("discord.status.feed");
  follow_show_discord(true);
  ASSERT_TRUE(presence.shows(3));
  EXPECT_EQ(presence.shown(),
            (std::vector<std::string>{"В главном меню", "(cleared)", "В главном меню"}));
}

}  // namespace
}  // namespace fernwick::telemetry::presence
