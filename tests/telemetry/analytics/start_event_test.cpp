#include "telemetry/analytics/start_event.h"

#include <atomic>

#include <gtest/gtest.h>

#include "seeded_machine.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/run_async.h"

namespace fernwick::telemetry::analytics {
namespace {

namespace asio = boost::asio;
using net::ip_info::IpInfo;
using test::FakeHttpServer;
using test::FakeResponse;

constexpr std::string_view kEventPath = "/api/v1/core/public/analytics/event";

struct StartEventWorld {
  test::SeededMachine machine;
  FakeHttpServer server;
  std::atomic<int> stage_marks{0};
  std::atomic<int> ip_lookups{0};
  bool ip_known = true;
  bool telemetry = true;

  StartEventWorld() {
    server.on("POST", std::string(kEventPath)).reply(FakeResponse::status_only(204));
  }

  AnalyticsWiring wiring() {
    AnalyticsWiring w;
    w.telemetry_enabled = [this] { return telemetry; };
    w.launcher_version = "2.0.7";
    w.device_id_key = "fw-device-id";
    w.sources = machine.sources;
    w.total_memory_bytes = [] { return std::uint64_t{17102725120}; };
    w.os_description = [] { return std::string("Debian GNU/Linux 12 (6.1.0-18-amd64)"); };
    w.ip_info = [this]() -> asio::awaitable<std::optional<IpInfo>> {
      ++ip_lookups;
      if (!ip_known) co_return std::nullopt;
      co_return IpInfo{"203.0.113.7", "DE"};
    };
    w.event_address = server.url(kEventPath);
    w.start_event_done = [this] { ++stage_marks; };
    return w;
  }

  void send() {
    const auto w = wiring();
    test::run_async(send_analytics_start_event(w));
  }

  std::vector<std::string> warnings(const test::LogCapture& logs) const {
    std::vector<std::string> texts;
    for (const auto& record : logs.records()) {
      if (record.target == "Fernwick::analytics") texts.push_back(record.text);
    }
    return texts;
  }
};

TEST(StartEvent, TheBodyIsExactForTheSeededMachine) {
  StartEventWorld world;
  world.send();
  const auto requests = world.server.requests(kEventPath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(
      requests[0].body,
      R"j({"analyticsType":"LAUNCHER_START","data":{"launcherVersion":"2.0.7",)j"
      R"j("os":"Debian GNU/Linux 12 (6.1.0-18-amd64)",)j"
      R"j("hwid":"8e6b66bcf852418511e7780f935934e17edc91d130c7c0811afdb057df8a36ea",)j"
      R"j("ipAddress":"203.0.113.7","hardwareInfo":{"cpu":{"type":"INTEL",)j"
      R"j("name":"Intel(R) Core(TM) i5-10400 CPU @ 2.90GHz","cores":4,"frequency":2904},)j"
      R"j("gpu":{"type":"NVIDIA","name":"GA104 [GeForce RTX 3070]","memory":8192},)j"
      R"j("driveSpace":{"total":0,"free":0},"ram":"16310"},"country":"DE","channel":"stable"}})j");
  EXPECT_EQ(world.stage_marks, 1);
}

TEST(StartEvent, AFailedGraphicsDetectionReportsTheDefaultAdapterAndTheEventGoesOn) {
  StartEventWorld world;
  auto wiring = world.wiring();
  wiring.detect_gpus = [](const platform::HardwareSources&) -> GpuAdapter {
    throw std::runtime_error("the PCI bus went away");
  };
  test::LogCapture logs;
  test::run_async(send_analytics_start_event(wiring));
  EXPECT_EQ(
      world.warnings(logs),
      std::vector<std::string>{"analytics: GPU detection task failed: analytics GPU detection "
                               "blocking task failed: the PCI bus went away"});
  const auto requests = world.server.requests(kEventPath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].body.find(R"("gpu":{"type":"UNKNOWN","name":"Unknown","memory":0})"),
            std::string::npos)
      << requests[0].body;
  EXPECT_NE(requests[0].body.find(R"("cpu":{"type":"INTEL")"), std::string::npos);
  EXPECT_EQ(world.stage_marks, 1);
}

TEST(StartEvent, WithTelemetryOffNothingIsCollectedOrSentAndTheStageIsStillMarked) {
  StartEventWorld world;
  world.telemetry = false;
  world.send();
  EXPECT_EQ(world.server.count(), 0u);
  EXPECT_EQ(world.ip_lookups, 0);
  EXPECT_EQ(world.stage_marks, 1);
}

TEST(StartEvent, EachMissingPieceEndsTheEventWithItsWarning) {
  struct Case {
    const char* what;
    std::function<void(StartEventWorld&)> arrange;
    std::vector<std::string> warnings;
    std::size_t sent;
  };
  const std::vector<Case> cases = {
      {"no processor listed",
       [](StartEventWorld& w) { test::write_file(w.machine.folder / "cpuinfo", ""); },
       {"analytics: no CPU info available, skipping hardware report"},
       0},
      {"no IP information",
       [](StartEventWorld& w) { w.ip_known = false; },
       {"analytics: no IP info, skipping the start event"},
       0},
      {"no machine id",
       [](StartEventWorld& w) { std::filesystem::remove(w.machine.folder / "machine-id"); },
       {"analytics: failed to build HWID: " + (std::string("")) + "MACHINE cannot be read"},
       0},
      {"refused by the service",
       [](StartEventWorld& w) {
         w.server.on("POST", std::string(kEventPath)).reply(FakeResponse::text(500, "boom"));
       },
       {"analytics: failed to send event: analytics event failed: HTTP 500 Internal Server Error "
        "— boom"},
       1},
  };
  for (const auto& c : cases) {
    StartEventWorld world;
    c.arrange(world);
    test::LogCapture logs;
    world.send();
    auto warnings = world.warnings(logs);
    for (auto& text : warnings) {
      const std::string machine = (world.machine.folder / "machine-id").string();
      if (auto at = text.find(machine); at != std::string::npos)
        text.replace(at, machine.size(), "MACHINE");
    }
    EXPECT_EQ(warnings, c.warnings) << c.what;
    EXPECT_EQ(world.server.count(), c.sent) << c.what;
    EXPECT_EQ(world.stage_marks, 1) << c.what;
  }
}

}  // namespace
}  // namespace fernwick::telemetry::analytics
