#include "app/window_events.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "settings/common_config.h"
#include "support/log_capture.h"
#include "support/temp_home.h"

namespace fernwick::app {
namespace {

class FakeShell final : public ShellWindows {
 public:
  FakeShell() : thread_([this] { io_.run(); }) {}
  ~FakeShell() override {
    guard_.reset();
    thread_.join();
  }
  std::optional<bool> is_minimized(std::string_view) override { return minimized; }
  std::optional<bool> is_maximized(std::string_view) override { return maximized; }
  std::vector<std::string> window_labels() override { return {"Fernwick", "console"}; }
  void request_close(std::string_view label) override { closed.emplace_back(label); }
  boost::asio::any_io_executor task_executor() override { return io_.get_executor(); }
  void exit(int code) override { exit_code = code; }
  void set_main_window_visible(bool) override {}
  void open_page_window(std::string_view, std::string_view, std::string_view,
                        PageWindowOpened) override {}
  void post_to_main_thread(std::function<void()> work) override { work(); }

  std::optional<bool> minimized = false;
  std::optional<bool> maximized = false;
  std::vector<std::string> closed;
  std::optional<int> exit_code;

  /// Runs `fn` on the shell's runtime thread.
  template <class F>
  void post(F fn) {
    boost::asio::post(io_, std::move(fn));
  }

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_{
      io_.get_executor()};
  std::thread thread_;
};

settings::LauncherWindowSize geometry() {
  return settings::COMMON_CONFIG->with([](auto& settings) { return settings.window_size; });
}

using Kind = WindowEvent::Kind;

// The settings slot is loaded once per process, so the geometry story is one test.
TEST(WindowEvents, GeometryIsKeptInMemoryAndWrittenOnlyAtShutdown) {
  test::TempHome home;
  FakeShell shell;
  const auto file = home.path() / ".fernwick" / "common.json";

  on_window_event(shell, "Fernwick", {Kind::kResized, 199, 800});
  on_window_event(shell, "console", {Kind::kResized, 1500, 900});
  EXPECT_EQ(geometry().width, 1100u);
  shell.maximized = true;
  on_window_event(shell, "Fernwick", {Kind::kResized, 200, 200});
  EXPECT_EQ(geometry().width, 200u);
  EXPECT_TRUE(geometry().is_maximized);
  shell.minimized = true;
  on_window_event(shell, "Fernwick", {Kind::kResized, 1300, 800});
  on_window_event(shell, "Fernwick", {Kind::kMoved, 0, 0, 40, 50});
  EXPECT_EQ(geometry().width, 200u);
  EXPECT_EQ(geometry().position.x, 0);
  shell.minimized = std::nullopt;
  on_window_event(shell, "Fernwick", {Kind::kMoved, 0, 0, -32000, 10});
  on_window_event(shell, "Fernwick", {Kind::kMoved, 0, 0, -31999, 10});
  EXPECT_EQ(geometry().position.x, -31999);
  EXPECT_EQ(geometry().position.y, 10);

  const auto text_of = [&] {
    std::ifstream in(file);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  };
  // The lobby release runs before the settings are written.
  bool written_before_release = true;
  set_release_on_exit([&]() -> boost::asio::awaitable<void> {
    written_before_release = text_of().find("-31999") != std::string::npos;
    co_return;
  });

  test::LogCapture log;
  on_window_event(shell, "console", {Kind::kDestroyed});
  EXPECT_FALSE(shell.exit_code.has_value());
  EXPECT_TRUE(written_before_release);
  EXPECT_EQ(text_of().find("-31999"), std::string::npos);

  on_window_event(shell, "Fernwick", {Kind::kDestroyed});
  EXPECT_EQ(shell.exit_code, 0);
  EXPECT_EQ(shell.closed, (std::vector<std::string>{"Fernwick", "console"}));
  EXPECT_FALSE(written_before_release);
  EXPECT_NE(text_of().find("-31999"), std::string::npos);

  // A release that never finishes holds the shutdown up for the time limit only.
  auto hanging =
      std::make_shared<boost::asio::steady_timer>(shell.task_executor(), std::chrono::hours(1));
  set_release_on_exit([hanging]() -> boost::asio::awaitable<void> {
    co_await hanging->async_wait(boost::asio::use_awaitable);
  });
  shell.exit_code.reset();
  on_window_event(shell, "Fernwick", {Kind::kMoved, 0, 0, -31998, 10});
  on_window_event(shell, "Fernwick", {Kind::kDestroyed});
  EXPECT_EQ(shell.exit_code, 0);
  EXPECT_NE(text_of().find("-31998"), std::string::npos);
  shell.post([hanging] { hanging->cancel(); });
  set_release_on_exit({});

  std::vector<std::string> closed_lines;
  for (const auto& record : log.records()) {
    if (record.target == "Fernwick") closed_lines.push_back(record.level + " " + record.text);
  }
  EXPECT_EQ(closed_lines,
            (std::vector<std::string>{"info Window closed: console", "info Window closed: Fernwick",
                                      "info Window closed: Fernwick"}));
}

TEST(WindowEvents, ClosingTheMainWindowRunsTheCloseHookAndGoesOn) {
  test::TempHome home;
  FakeShell shell;
  std::vector<std::string> order;
  set_on_main_window_close([&] { order.push_back("hook"); });
  on_window_event(shell, "console", {Kind::kCloseRequested});
  EXPECT_TRUE(order.empty());
  on_window_event(shell, "Fernwick", {Kind::kCloseRequested});
  EXPECT_EQ(order, std::vector<std::string>{"hook"});
  // A hook that fails does not hold the close up.
  set_on_main_window_close([] { throw std::runtime_error("presence gone"); });
  test::LogCapture log;
  on_window_event(shell, "Fernwick", {Kind::kCloseRequested});
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].text, "Closing the main window: presence gone");
  EXPECT_FALSE(shell.exit_code.has_value());
  set_on_main_window_close({});
}

}  // namespace
}  // namespace fernwick::app
