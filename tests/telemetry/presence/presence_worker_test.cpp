#include "telemetry/presence/presence_worker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/fakes/fake_discord.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

namespace fernwick::telemetry::presence {
namespace {

using test::DiscordFrame;
using test::FakeDiscord;

PresenceSettings settings_in(const std::filesystem::path& folder, std::string language = "en-US") {
  PresenceSettings settings;
  settings.application_id = "1183829393371365456";
  settings.language = [language] { return language; };
  settings.ipc_paths = [folder] {
    std::vector<std::filesystem::path> paths;
    for (int n = 0; n <= 9; ++n) paths.push_back(folder / ("discord-ipc-" + std::to_string(n)));
    return paths;
  };
  settings.now_seconds = [] { return std::int64_t{1700000000}; };
  settings.pid = 4242;
  settings.retry_pause = std::chrono::milliseconds(1);
  settings.io_limit = std::chrono::seconds(20);
  return settings;
}

std::vector<DiscordFrame> of_kind(const FakeDiscord& discord, std::uint32_t opcode) {
  std::vector<DiscordFrame> found;
  for (const auto& frame : discord.frames()) {
    if (frame.opcode == opcode) found.push_back(frame);
  }
  return found;
}

bool commands_reach(const FakeDiscord& discord, std::size_t count) {
  return test::wait_until([&] { return of_kind(discord, 1).size() >= count; });
}

std::vector<std::string> texts_of(const test::LogCapture& logs) {
  std::vector<std::string> texts;
  for (const auto& record : logs.records()) {
    if (record.target == "Fernwick::discord") texts.push_back(record.level + " " + record.text);
  }
  return texts;
}

TEST(PresenceWorker, ConnectShowsTheHomeStatusInTheConfiguredLanguage) {
  test::TempFolder runtime;
  FakeDiscord discord(runtime.path(), 3);
  PresenceWorker worker(settings_in(runtime.path(), "de-DE"));
  ASSERT_TRUE(worker.send(ConnectRequest{}));
  ASSERT_TRUE(commands_reach(discord, 1));
  const auto frames = discord.frames();
  ASSERT_EQ(frames[0].opcode, 0u);
  EXPECT_EQ(nlohmann::json::parse(frames[0].payload),
            nlohmann::json::parse(R"({"v":1,"client_id":"1183829393371365456"})"));
  const auto command = nlohmann::json::parse(of_kind(discord, 1)[0].payload);
  EXPECT_EQ(command["cmd"], "SET_ACTIVITY");
  EXPECT_EQ(command["args"], nlohmann::json::parse(R"({"pid":4242,"activity":{
      "details":"Im Hauptmenü","timestamps":{"start":1700000000},
      "assets":{"large_image":"icon","large_text":"Fernwick"},
      "buttons":[{"label":"Fernwick herunterladen","url":"https://fernwick.app/"}]}})"));
  EXPECT_EQ(command["nonce"].get<std::string>().size(), 36u);
}

TEST(PresenceWorker, ConnectTriesFiveTimesThenAStatusChangeTriesOnceMore) {
  test::TempFolder runtime;
  test::LogCapture logs;
  PresenceWorker worker(settings_in(runtime.path()));
  worker.send(ConnectRequest{});
  ASSERT_TRUE(test::wait_until([&] { return texts_of(logs).size() == 10; }));
  const std::string refused = "warning discord: failed to connect: no Discord client is listening";
  EXPECT_EQ(texts_of(logs),
            (std::vector<std::string>{refused, "info discord: retrying connection (1/5)", refused,
                                      "info discord: retrying connection (2/5)", refused,
                                      "info discord: retrying connection (3/5)", refused,
                                      "info discord: retrying connection (4/5)", refused,
                                      "warning discord: failed to connect after 5 attempts"}));
  FakeDiscord discord(runtime.path(), 0);
  worker.send(SetActivityRequest{"Browsing servers"});
  ASSERT_TRUE(commands_reach(discord, 1));
  EXPECT_EQ(discord.connections(), 1u);
  EXPECT_EQ(nlohmann::json::parse(of_kind(discord, 1)[0].payload)["args"]["activity"]["details"],
            "Browsing servers");
}

TEST(PresenceWorker, TheNinthRequestWhileTheWorkerIsBusyIsDropped) {
  test::TempFolder runtime;
  auto discord = std::make_optional<FakeDiscord>(runtime.path(), 0);
  discord->hang();
  test::LogCapture logs;
  PresenceWorker worker(settings_in(runtime.path()));
  worker.send(ConnectRequest{});
  ASSERT_TRUE(test::wait_until([&] { return discord->frames().size() == 1; }));
  for (int i = 1; i <= 8; ++i) EXPECT_TRUE(worker.send(SetActivityRequest{std::to_string(i)}));
  EXPECT_FALSE(worker.send(SetActivityRequest{"9"}));
  EXPECT_EQ(texts_of(logs),
            std::vector<std::string>{"warning discord: IPC worker is busy, dropping the request"});
  discord.reset();
}

TEST(PresenceWorker, ClearingGivesUpAfterItsBudgetWhileDiscordHangs) {
  test::TempFolder runtime;
  auto discord = std::make_optional<FakeDiscord>(runtime.path(), 0);
  PresenceWorker worker(settings_in(runtime.path()));
  worker.send(ConnectRequest{});
  ASSERT_TRUE(commands_reach(*discord, 1));
  discord->hang();
  worker.send(SetActivityRequest{"Reading the news"});
  ASSERT_TRUE(commands_reach(*discord, 2));
  test::LogCapture logs;
  worker.clear(std::chrono::milliseconds(700));
  EXPECT_EQ(texts_of(logs),
            std::vector<std::string>{
                "warning discord: presence was not cleared within the shutdown budget"});
  discord.reset();
}

TEST(PresenceWorker, ClearingSendsAnEmptyActivityAndDisconnects) {
  test::TempFolder runtime;
  FakeDiscord discord(runtime.path(), 0);
  test::LogCapture logs;
  PresenceWorker worker(settings_in(runtime.path()));
  worker.send(ConnectRequest{});
  worker.clear(std::chrono::seconds(30));
  const auto commands = of_kind(discord, 1);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(commands[1].payload)["args"],
            nlohmann::json::parse(R"({"pid":4242})"));
  ASSERT_TRUE(test::wait_until([&] { return of_kind(discord, 2).size() == 1; }));
  // Absent now: the next status connects again.
  worker.send(SetActivityRequest{"In settings"});
  ASSERT_TRUE(commands_reach(discord, 3));
  EXPECT_EQ(discord.connections(), 2u);
  EXPECT_EQ(texts_of(logs), (std::vector<std::string>{"info discord: connected to IPC",
                                                      "info discord: connected to IPC"}));
}

TEST(PresenceWorker, AFailedSettingReconnectsOnceAndShowsTheStatus) {
  test::TempFolder runtime;
  FakeDiscord discord(runtime.path(), 0);
  PresenceWorker worker(settings_in(runtime.path()));
  worker.send(ConnectRequest{});
  ASSERT_TRUE(commands_reach(discord, 1));
  discord.cut_connections();
  test::LogCapture logs;
  worker.send(SetActivityRequest{"Browsing the feed"});
  ASSERT_TRUE(commands_reach(discord, 2));
  EXPECT_EQ(discord.connections(), 2u);
  EXPECT_EQ(nlohmann::json::parse(of_kind(discord, 1)[1].payload)["args"]["activity"]["details"],
            "Browsing the feed");
  ASSERT_TRUE(test::wait_until([&] {
    const auto texts = texts_of(logs);
    return !texts.empty() && texts.back() == "info discord: connected to IPC";
  }));
  auto texts = texts_of(logs);
  // A cut that comes before the worker has read Discord's answer to the first status fails that
  // read too (the fake answers on a thread of its own).
  if (!texts.empty() &&
      texts.front().starts_with("warning discord: failed to read set_activity response")) {
    texts.erase(texts.begin());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "warning discord: failed to set activity, attempting reconnect: Broken pipe",
                       "info discord: connected to IPC"}));
}

TEST(PresenceWorker, AnswersDiscordsPingsAndReportsItsErrors) {
  test::TempFolder runtime;
  FakeDiscord discord(runtime.path(), 0);
  discord.ping_after_ready("\"p1\"");
  discord.answer_errors();
  test::LogCapture logs;
  PresenceWorker worker(settings_in(runtime.path()));
  worker.send(ConnectRequest{});
  ASSERT_TRUE(test::wait_until([&] { return texts_of(logs).size() == 2; }));
  // The fake records the pong on its own thread, maybe after the worker logged the error.
  ASSERT_TRUE(test::wait_until([&] { return !of_kind(discord, 4).empty(); }));
  const auto pongs = of_kind(discord, 4);
  ASSERT_EQ(pongs.size(), 1u);
  EXPECT_EQ(pongs[0].payload, "\"p1\"");
  EXPECT_EQ(texts_of(logs),
            (std::vector<std::string>{
                "info discord: connected to IPC",
                "warning discord: failed to read set_activity response: Fake error"}));
}

}  // namespace
}  // namespace fernwick::telemetry::presence
