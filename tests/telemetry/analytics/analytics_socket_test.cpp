#include "telemetry/analytics/analytics_socket.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "seeded_machine.h"
#include "support/fake_websocket_server.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

namespace fernwick::telemetry::analytics {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using test::FakeWebSocketPeer;
using test::FakeWebSocketServer;

// The socket task on its own thread, against a fake analytics websocket behind the host map.
struct SocketWorld {
  test::SeededMachine machine;
  FakeWebSocketServer server;
  std::atomic<bool> telemetry{true};
  std::mutex mutex;
  std::vector<std::chrono::milliseconds> delays;
  std::size_t stop_after_pauses = 1000;
  asio::io_context io;
  std::shared_ptr<AnalyticsSocket> socket;
  std::future<void> done;
  std::thread runner;

  explicit SocketWorld(test::FakeWebSocketOptions options = {}) : server(std::move(options)) {}

  AnalyticsWiring wiring() {
    AnalyticsWiring w;
    w.telemetry_enabled = [this] { return telemetry.load(); };
    w.device_id_key = "fw-device-id";
    w.sources = machine.sources;
    auto map = net::http::HostMap::parse("wss://api.fernwick.app=" + server.url(""));
    w.host_map = std::make_shared<const net::http::HostMap>(std::move(*map));
    w.silence = 1s;
    w.pause = [this](std::chrono::milliseconds delay, std::chrono::milliseconds) {
      std::lock_guard lock(mutex);
      delays.push_back(delay);
      if (delays.size() >= stop_after_pauses) telemetry = false;
      return 1ms;
    };
    return w;
  }

  void start() {
    socket = std::make_shared<AnalyticsSocket>(io.get_executor(), wiring());
    done = asio::co_spawn(socket->executor(), socket->run(), asio::use_future);
    runner = std::thread([this] { io.run(); });
  }

  bool ended() {
    const bool finished = done.wait_for(60s) == std::future_status::ready;
    if (runner.joinable()) runner.join();
    return finished;
  }

  ~SocketWorld() {
    if (runner.joinable()) {
      io.stop();
      runner.join();
    }
  }

  std::vector<std::string> logged(const test::LogCapture& logs) {
    std::vector<std::string> texts;
    for (const auto& record : logs.records()) {
      if (record.target == "Fernwick::analytics") texts.push_back(record.level + " " + record.text);
    }
    return texts;
  }
};

TEST(AnalyticsSocket, ConnectsWithTheDeviceIdSendsNothingAndClosesAtOnceWhenTelemetryGoesOff) {
  SocketWorld world;
  std::atomic<int> messages{0};
  world.server.on_connection([&](FakeWebSocketPeer& peer) {
    while (peer.read()) ++messages;
  });
  world.start();
  ASSERT_TRUE(test::wait_until([&] { return world.server.upgrades().size() == 1; }));
  const auto upgrade = world.server.upgrades()[0];
  EXPECT_EQ(upgrade.target, "/api/v1/core/connect");
  EXPECT_EQ(upgrade.header("X-Launcher-HWID"),
            "8e6b66bcf852418511e7780f935934e17edc91d130c7c0811afdb057df8a36ea");
  world.socket->stop();
  ASSERT_TRUE(world.ended());
  ASSERT_TRUE(test::wait_until([&] { return world.server.finished_sessions() == 1; }));
  EXPECT_EQ(world.server.upgrades().size(), 1u);
  EXPECT_EQ(messages, 0);
}

TEST(AnalyticsSocket, QuickFailuresBackOffDoublingUpToAMinute) {
  SocketWorld world({.refuse_status = 403});
  world.stop_after_pauses = 7;
  test::LogCapture logs;
  world.start();
  ASSERT_TRUE(world.ended());
  EXPECT_EQ(world.delays, (std::vector<std::chrono::milliseconds>{2s, 4s, 8s, 16s, 32s, 60s, 60s}));
  EXPECT_EQ(world.server.upgrades().size(), 7u);
  const auto texts = world.logged(logs);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0],
            "warning analytics: websocket upgrade failed: The WebSocket handshake was declined by "
            "the remote peer (HTTP 403)");
}

TEST(AnalyticsSocket, AServerCloseIsNotedAndSilenceEndsAConnectionButPingsKeepItOpen) {
  SocketWorld world;
  world.stop_after_pauses = 3;
  std::atomic<int> connection{0};
  world.server.on_connection([&](FakeWebSocketPeer& peer) {
    const int number = ++connection;
    if (number == 1) {
      peer.close(1000, "bye");
    } else if (number == 2) {
      // Pings at a third of the silence limit for twice its length keep the connection.
      for (int i = 0; i < 6; ++i) {
        peer.ping("alive");
        std::this_thread::sleep_for(330ms);
      }
      peer.close(1000, "done");
    } else {
      while (peer.read()) {
      }
    }
  });
  test::LogCapture logs;
  world.start();
  ASSERT_TRUE(world.ended());
  EXPECT_EQ(world.logged(logs),
            (std::vector<std::string>{"info analytics: websocket closed by server",
                                      "info analytics: websocket closed by server",
                                      "warning analytics: websocket silent for 1s, reconnecting"}));
}

TEST(AnalyticsSocket, OffAtStartNeverConnectsAndNoMachineIdConnectsWithoutTheHeader) {
  {
    SocketWorld world;
    world.telemetry = false;
    world.start();
    ASSERT_TRUE(world.ended());
    EXPECT_EQ(world.server.connections(), 0u);
  }
  SocketWorld world;
  std::filesystem::remove(world.machine.folder / "machine-id");
  test::LogCapture logs;
  world.start();
  ASSERT_TRUE(test::wait_until([&] { return world.server.upgrades().size() == 1; }));
  EXPECT_EQ(world.server.upgrades()[0].header("X-Launcher-HWID"), std::nullopt);
  world.socket->stop();
  ASSERT_TRUE(world.ended());
  const std::string machine_id = (world.machine.folder / "machine-id").string();
  EXPECT_EQ(world.logged(logs),
            std::vector<std::string>{"warning analytics: failed to build HWID: " + machine_id +
                                     " cannot be read, connecting without a device id"});
}

TEST(AnalyticsSocket, TheNextDelay) {
  const AnalyticsWiring wiring;
  struct Case {
    std::chrono::milliseconds previous;
    std::chrono::nanoseconds lived;
    std::chrono::milliseconds next;
  };
  const Case cases[] = {{1s, 0s, 2s},   {32s, 5s, 60s}, {60s, 1s, 60s},
                        {60s, 61s, 1s}, {8s, 60s, 16s}, {8s, 60s + 1ns, 1s}};
  for (const auto& c : cases) EXPECT_EQ(next_delay(c.previous, c.lived, wiring), c.next);
}

}  // namespace
}  // namespace fernwick::telemetry::analytics
