#include "app/startup_loader.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "app/coop_link.h"
#include "app/deep_link_handler.h"
#include "command/main_window.h"
#include "startup_timing/startup_timing.h"
#include "support/event_recorder.h"

namespace fernwick::app {
namespace {

namespace asio = boost::asio;

// The main-window slot is filled once per process, so the whole start-up story is one test.
TEST(StartupLoader, AnnouncesOnceAfterTheWindowAndCoopLinksFollowThatMoment) {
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
  ASSERT_GE(timeline.size(), 2u);
  EXPECT_EQ(timeline[timeline.size() - 2].name, "window_ready");
  EXPECT_EQ(timeline.back().name, "launcher_start_emitted");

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
