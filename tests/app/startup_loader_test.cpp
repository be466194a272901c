#include "app/startup_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "app/coop_link.h"
#include "app/deep_link_handler.h"
#include "command/main_window.h"
#include "startup_timing/startup_timing.h"
#include "support/event_recorder.h"
#include "support/files.h"
#include "support/run_async.h"
#include "support/temp_home.h"

namespace fernwick::app {
namespace {

namespace asio = boost::asio;

// The version lists are served from a cache in a temporary home; every outside address points at
// a closed port, so their background refresh fails at once instead of reaching the internet.
void serve_version_lists_offline(const test::TempHome& home) {
  const std::string down = "http://127.0.0.1:" + std::to_string(test::refused_port());
  ::setenv("FERNWICK_HOST_MAP",
           ("https://piston-meta.mojang.com=" + down + ";https://api.fernwick.app=" + down).c_str(),
           1);
  test::write_file(home.path() / ".fernwick" / "common.json",
                   R"({"network_settings":{"forge_files_base_url":")" + down +
                       R"(","fabric_meta_base_url":")" + down + R"(","neoforge_maven_base_url":")" +
                       down + R"("}})");
  test::write_file(home.path() / ".minecraft" / "versions" / "version_manifest_v2.json",
                   R"({"latest":{"release":"1.21.1","snapshot":"1.21.1"},"versions":[]})");
}

// The main-window slot is filled once per process, so the whole start-up story is one test.
TEST(StartupLoader, AnnouncesOnceAfterTheWindowAndCoopLinksFollowThatMoment) {
  test::TempHome home;
  serve_version_lists_offline(home);
  startup_timing::record_process_start();
  command::emit_event("game:log", "\"dropped\"");

  handle_coop_deep_link("firstlink01");
  handle_coop_deep_link("secondlink");
  EXPECT_EQ(take_pending_coop_link(), "secondlink");
  EXPECT_EQ(take_pending_coop_link(), std::nullopt);

  asio::io_context io;
  auto loader = asio::co_spawn(io, startup_loader(), asio::use_future);
  io.run_for(std::chrono::milliseconds(120));
  EXPECT_FALSE(command::LAUNCHER_START_EMITTED.load());

  test::EventRecorder page;
  command::MAIN_WINDOW.set(std::make_unique<command::AppHandle>(page));
  handle_coop_deep_link("beforestart");
  EXPECT_EQ(page.count("coop:deep_link"), 0u);
  io.restart();
  io.run();
  loader.get();

  EXPECT_TRUE(command::LAUNCHER_START_EMITTED.load());
  EXPECT_EQ(page.count("launcher:start"), 1u);
  EXPECT_EQ(page.events().front().payload, "true");
  EXPECT_EQ(page.count("game:log"), 0u);
  const auto timeline = startup_timing::build_startup_timeline();
  // Background tasks (the version-list refresh, the account refresh, telemetry) may record their
  // stages at any moment, even after the announcement; every other stage comes before the window,
  // and the window before the announcement.
  const std::set<std::string> background{"versions_repo_fetched", "versions_repo_persisted",
                                         "msa_refreshed", "hardware_info_sent",
                                         "websocket_connected"};
  std::vector<std::string> foreground;
  for (const auto& stage : timeline)
    if (!background.contains(stage.name)) foreground.push_back(stage.name);
  // The built-in icons are written beside the earlier steps, yet recorded in their place (no
  // installation service is wired here, so the installations record no stage).
  const std::vector<std::string> in_order = {"versions_repo_published", "oauth_server_bound",
                                             "icons_loaded", "window_ready",
                                             "launcher_start_emitted"};
  std::vector<std::string> recorded;
  for (const auto& name : foreground)
    if (std::ranges::find(in_order, name) != in_order.end()) recorded.push_back(name);
  EXPECT_EQ(recorded, in_order);
  ASSERT_GE(foreground.size(), 2u);
  EXPECT_EQ(foreground[foreground.size() - 2], "window_ready");
  EXPECT_EQ(foreground.back(), "launcher_start_emitted");

  handle_new_url_event(R"(["fernwick://join/AfterStart1","https://x","fernwick://join/x"])");
  handle_new_url_event(R"({"not":"a list"})");
  handle_new_url_event("not json");
  ASSERT_EQ(page.count("coop:deep_link"), 1u);
  EXPECT_EQ(page.payloads("coop:deep_link").front(), "afterstart1");
  EXPECT_EQ(take_pending_coop_link(), "afterstart1");

  handle_startup_deep_links({"--x", "FERNWICK://join/?session=+Padded1234+"});
  EXPECT_EQ(take_pending_coop_link(), "padded1234");
}

}  // namespace
}  // namespace fernwick::app
