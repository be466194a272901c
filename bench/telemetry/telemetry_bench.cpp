// Whether telemetry and the Discord presence slow the launcher, measured against the built
// launcher and loopback fakes in the same run:
// - process start to `launcher:start` with telemetry and presence on (the analytics service,
//   the IP service and the analytics websocket answer after 2 s; no Discord listening) beside
//   the same start with both off, the two alternating;
// - how long closing the main window holds the main thread while Discord hangs.
//
// usage: telemetry_bench [path to fernwick] [rounds]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <nlohmann/json.hpp>

#include "app/window_events.h"
#include "support/bridge_launcher.h"
#include "support/fake_http_server.h"
#include "support/fake_websocket_server.h"
#include "support/fakes/fake_discord.h"
#include "support/files.h"
#include "support/run_async.h"
#include "support/wait_until.h"
#include "telemetry/presence/presence.h"

namespace {

namespace bench = fernwick::bench;
namespace test = fernwick::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kEventPath = "/api/v1/core/public/analytics/event";

struct Spread {
  double median = 0;
  double low = 0;
  double high = 0;
};

Spread spread(std::vector<double> values) {
  std::ranges::sort(values);
  return {values[values.size() / 2], values.front(), values.back()};
}

// A shell whose windows are only labels: what the window-event handler needs.
class NoShell final : public fernwick::app::ShellWindows {
 public:
  std::optional<bool> is_minimized(std::string_view) override { return false; }
  std::optional<bool> is_maximized(std::string_view) override { return false; }
  std::vector<std::string> window_labels() override { return {}; }
  void request_close(std::string_view) override {}
  boost::asio::any_io_executor task_executor() override { return io_.get_executor(); }
  void exit(int) override {}
  void open_page_window(std::string_view, std::string_view, std::string_view,
                        PageWindowOpened) override {}
  void set_main_window_visible(bool) override {}
  void post_to_main_thread(std::function<void()> work) override { work(); }

 private:
  boost::asio::io_context io_;
};

void measure_starts(const std::string& binary, int rounds) {
  test::FakeHttpServer service;
  service.on("*", "/*").reply_with([](const test::RecordedRequest& request) {
    if (request.path == "/json") {
      return test::FakeResponse::json(R"({"ip":"203.0.113.7","country":"DE"})").after(2s);
    }
    if (request.path == kEventPath) return test::FakeResponse::status_only(204).after(2s);
    return test::FakeResponse::status_only(404);  // the other lists asked at start, both kinds
  });
  test::FakeWebSocketServer socket({.answer_after = 2s});
  socket.on_connection([](test::FakeWebSocketPeer& peer) {
    while (peer.read()) {
    }
  });
  test::TempFolder scratch;
  fs::create_directories(scratch / "runtime");  // no Discord listens here
  // The telemetry services answer slowly; the other services asked at start are refused at
  // once, so that both kinds of start wait for the same things.
  const std::string refused = "=http://127.0.0.1:" + std::to_string(test::refused_port()) + ";";
  std::string host_map = "https://api.fernwick.app=" + service.url("") +
                         ";https://ipinfo.io=" + service.url("") +
                         ";wss://api.fernwick.app=" + socket.url("") + ";";
  for (const char* origin :
       {"https://piston-meta.mojang.com", "https://files.minecraftforge.net",
        "https://meta.fabricmc.net", "https://meta.quiltmc.org", "https://maven.neoforged.net"}) {
    host_map += origin + refused;
  }
  const std::vector<std::pair<std::string, std::string>> env = {
      {"FERNWICK_HOST_MAP", host_map}, {"XDG_RUNTIME_DIR", (scratch / "runtime").string()}};
  std::vector<double> on;
  std::vector<double> off;
  boost::asio::io_context io;
  for (int round = 0; round <= rounds; ++round) {
    for (bool enabled : {true, false}) {
      const auto settings = [enabled](const fs::path& home) {
        test::write_file(
            home / ".fernwick" / "common.json",
            nlohmann::json{{"enable_telemetry", enabled}, {"show_discord", enabled}}.dump());
      };
      auto started = bench::start(io, binary, scratch / "home", std::nullopt, env, settings);
      if (round > 0) (enabled ? on : off).push_back(started.ms_to_launcher_start);  // 0 warms up
      bench::stop(started);
    }
  }
  const Spread with = spread(on);
  const Spread without = spread(off);
  std::printf("start to launcher:start, telemetry and presence on:  %.0f ms median (%.0f-%.0f)\n",
              with.median, with.low, with.high);
  std::printf("start to launcher:start, telemetry and presence off: %.0f ms median (%.0f-%.0f)\n",
              without.median, without.low, without.high);
  // The start event waits for the IP service, so the launcher is usually stopped before it is
  // sent: the IP lookups and upgrades show that the slow fakes were reached.
  std::printf("IP lookups: %zu, analytics events: %zu, websocket upgrades: %zu\n",
              service.count("/json"), service.count(kEventPath), socket.upgrades().size());
}

void measure_close_with_hung_discord(int rounds) {
  test::TempFolder runtime;
  test::FakeDiscord discord(runtime.path(), 0);
  fernwick::telemetry::presence::PresenceWiring wiring;
  wiring.worker.application_id = "1183829393371365456";
  wiring.worker.ipc_paths = [folder = runtime.path()] {
    return std::vector<fs::path>{folder / "discord-ipc-0"};
  };
  wiring.show_discord = [] { return true; };
  fernwick::telemetry::presence::configure_presence(std::move(wiring));
  fernwick::telemetry::presence::send_discord_request(
      fernwick::telemetry::presence::ConnectRequest{});
  test::wait_until([&] { return discord.frames().size() >= 2; });
  discord.hang();
  NoShell shell;
  std::vector<double> holds;
  for (int round = 0; round < rounds; ++round) {
    fernwick::telemetry::presence::set_discord_activity("Reading the news");
    const auto begin = Clock::now();
    fernwick::app::on_window_event(shell, fernwick::app::kMainWindowLabel,
                                   {fernwick::app::WindowEvent::Kind::kCloseRequested});
    holds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
  }
  const Spread hold = spread(holds);
  std::printf("window close while Discord hangs: %.0f ms median, %.0f ms at most (%d closes)\n",
              hold.median, hold.high, rounds);
  discord.cut_connections();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binary = argc > 1 ? argv[1] : FERNWICK_BINARY;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  measure_starts(binary, rounds);
  measure_close_with_hung_discord(rounds);
  return 0;
}
