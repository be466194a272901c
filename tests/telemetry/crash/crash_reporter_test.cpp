#include "telemetry/crash/crash_reporter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>

#include "core/log.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/run_async.h"
#include "support/wait_until.h"
#include "telemetry/crash/crash_envelope.h"
#include "telemetry/crash/crash_log_sink.h"
#include "telemetry/crash/envelope_sender.h"
#include "telemetry/crash/fatal_report.h"

namespace fernwick::telemetry::crash {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeResponse;

bool beta() { return true; }
int channel_reads = 0;
bool counted() {
  ++channel_reads;
  return false;
}

class CrashReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("SENTRY_ENVIRONMENT");
    server.on("POST", kEnvelopePath).reply(FakeResponse::json(R"({"id":"x"})"));
  }

  CrashReportSettings settings() {
    CrashReportSettings s;
    s.endpoint = endpoint_of(server);
    s.client = net::http::HttpClient{};
    s.personal = {"/home/alice", "alice"};
    s.reports_dir = reports.path();
    s.shutdown_budget = 5s;
    return s;
  }

  ReceivedEnvelope envelope(std::size_t index) {
    EXPECT_TRUE(test::wait_until([&] { return server.count(kEnvelopePath) > index; }));
    return read_envelope(server.requests(kEnvelopePath).at(index).body);
  }

  FakeHttpServer server;
  test::TempFolder reports;
};

TEST_F(CrashReporterTest, ErrorRecordsBecomeEventsThatCarryTheBreadcrumbsBeforeThem) {
  auto reporter = start_crash_reporter(settings());
  ASSERT_TRUE(reporter->active());
  tag_crash_reports_with_channel(*reporter, &beta);
  {
    CrashLogForwarding forwarding(*reporter);
    log::logger("game::launch").info("Launching from /home/alice/.fernwick");
    log::logger("").warn("Slow answer");
    log::logger("").debug("not kept");
    log::logger("game::launch").error("Failed for alice: access_token=abc");
  }
  log::logger("").error("after the forwarding ended: no report");

  const ReceivedEnvelope sent = envelope(0);
  const auto request = server.requests(kEnvelopePath).at(0);
  EXPECT_EQ(request.header("X-Sentry-Auth"),
            "Sentry sentry_version=7, sentry_client=fernwick.native/2.0.7, sentry_key=pubkey");
  EXPECT_EQ(request.header("Content-Type"), "application/x-sentry-envelope");
  EXPECT_EQ(sent.head["event_id"], sent.event["event_id"]);
  EXPECT_EQ(sent.event["event_id"].get<std::string>().size(), 32u);
  EXPECT_EQ(sent.head["dsn"], endpoint_of(server));
  EXPECT_EQ(sent.item["type"], "event");
  EXPECT_EQ(sent.item["length"], sent.event_text.size());

  const nlohmann::json& event = sent.event;
  EXPECT_EQ(event["level"], "error");
  EXPECT_EQ(event["logger"], "Fernwick::game::launch");
  EXPECT_EQ(event["message"]["formatted"], "Failed for [user]: access_token=[redacted]");
  EXPECT_EQ(event["release"], "Fernwick@2.0.7");
  EXPECT_EQ(event["environment"], "production");
  EXPECT_EQ(event["tags"], (nlohmann::json{{"channel", "beta"}}));
  EXPECT_FALSE(event["threads"]["values"][0]["stacktrace"]["frames"].empty());
  EXPECT_EQ(event["debug_meta"]["images"][0]["code_id"].get<std::string>().size(), 40u);
  EXPECT_FALSE(event.contains("user"));
  EXPECT_FALSE(event.contains("server_name"));
  const auto& crumbs = event["breadcrumbs"]["values"];
  ASSERT_EQ(crumbs.size(), 2u);
  EXPECT_EQ(crumbs[0]["level"], "info");
  EXPECT_EQ(crumbs[0]["category"], "Fernwick::game::launch");
  EXPECT_EQ(crumbs[0]["message"], "Launching from ~/.fernwick");
  EXPECT_EQ(crumbs[1]["level"], "warning");
  EXPECT_EQ(crumbs[1]["message"], "Slow answer");

  reporter.reset();
  EXPECT_EQ(server.count(kEnvelopePath), 1u);
}

TEST_F(CrashReporterTest, KeepsOnlyTheNewestHundredBreadcrumbs) {
  auto reporter = start_crash_reporter(settings());
  for (int i = 0; i < 150; ++i) reporter->add_breadcrumb("info", "t", "crumb " + std::to_string(i));
  reporter->capture_message("t", "boom");
  const auto crumbs = envelope(0).event["breadcrumbs"]["values"];
  ASSERT_EQ(crumbs.size(), 100u);
  EXPECT_EQ(crumbs.front()["message"], "crumb 50");
  EXPECT_EQ(crumbs.back()["message"], "crumb 149");
}

TEST_F(CrashReporterTest, InactiveWithoutEndpointConsentOrAUsableEndpointAndDropsTheLastCrash) {
  struct Case {
    const char* what;
    std::string endpoint;
    bool consent;
  };
  const Case cases[] = {
      {"no endpoint", "", true},
      {"no consent", endpoint_of(server), false},
      {"no key", "http://" + server.address() + "/77", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::write_file(reports / std::string(kFatalReportName), "signal 11\n");
    CrashReportSettings s = settings();
    s.endpoint = c.endpoint;
    s.telemetry_enabled = c.consent;
    auto reporter = start_crash_reporter(std::move(s));
    EXPECT_FALSE(reporter->active());
    tag_crash_reports_with_channel(*reporter, &counted);
    CrashLogForwarding forwarding(*reporter);
    log::logger("").error("an error nobody reports");
    reporter->capture_message("t", "nor this");
    EXPECT_FALSE(std::filesystem::exists(reports / std::string(kFatalReportName)));
  }
  EXPECT_EQ(channel_reads, 0);
  EXPECT_EQ(server.count(), 0u);
}

TEST_F(CrashReporterTest, ConsentWithdrawnWhileRunningStopsReportsNotYetSent) {
  std::atomic<bool> allowed = false;
  CrashReportSettings s = settings();
  s.still_allowed = [&] { return allowed.load(); };
  auto reporter = start_crash_reporter(std::move(s));
  reporter->capture_message("t", "withheld");
  reporter.reset();
  EXPECT_EQ(server.count(), 0u);
}

TEST_F(CrashReporterTest, AFailedSendIsNoErrorAndCausesNoFurtherReports) {
  struct Case {
    const char* what;
    FakeResponse reply;
  };
  const Case cases[] = {
      {"server error", FakeResponse::text(500, "down")},
      {"refused", FakeResponse::status_only(403)},
      {"connection dropped", FakeResponse::drop()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.clear_records();
    server.on("POST", kEnvelopePath).reply(c.reply);
    test::LogCapture logs;
    auto reporter = start_crash_reporter(settings());
    auto forwarding = std::make_unique<CrashLogForwarding>(*reporter);
    log::logger("").error("the one report");
    ASSERT_TRUE(test::wait_until([&] { return server.count(kEnvelopePath) >= 1; }));
    forwarding.reset();
    reporter.reset();
    EXPECT_EQ(server.count(kEnvelopePath), 1u);
    for (const auto& record : logs.records()) {
      EXPECT_NE(record.target, "Fernwick::telemetry::crash") << record.level << " " << record.text;
    }
  }
  // Nobody listening at all.
  CrashReportSettings s = settings();
  s.endpoint = "http://pubkey@127.0.0.1:" + std::to_string(test::refused_port()) + "/77";
  test::LogCapture logs;
  {
    auto reporter = start_crash_reporter(std::move(s));
    reporter->capture_message("t", "nowhere to go");
  }
  EXPECT_TRUE(logs.records().empty());
}

TEST_F(CrashReporterTest, AStalledServiceHoldsNeitherTheCallerNorTheEnd) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  server.on("POST", kEnvelopePath).reply_with([released](const test::RecordedRequest&) {
    released.wait();
    return FakeResponse::status_only(200);
  });
  CrashReportSettings s = settings();
  s.shutdown_budget = 100ms;
  auto reporter = start_crash_reporter(std::move(s));
  // Each call returns at once although nothing gets through; beyond the queue's bound
  // reports are dropped rather than piled up.
  for (std::size_t i = 0; i < EnvelopeSender::kMaxQueued + 10; ++i) {
    reporter->capture_message("t", "report " + std::to_string(i));
  }
  ASSERT_TRUE(test::wait_until([&] { return server.count(kEnvelopePath) >= 1; }));
  // The end gives up on what is still on its way after the budget.
  reporter.reset();
  release.set_value();
  EXPECT_LE(server.count(kEnvelopePath), EnvelopeSender::kMaxQueued);
}

TEST_F(CrashReporterTest, ReleaseChannelAndEnvironment) {
  EXPECT_EQ(release_name(), "Fernwick@2.0.7");
  EXPECT_EQ(CrashReportSettings{}.release, "Fernwick@2.0.7");
  EXPECT_EQ(CrashReportSettings{}.max_breadcrumbs, 100u);
  EXPECT_EQ(channel_tag(true), "beta");
  EXPECT_EQ(channel_tag(false), "stable");
  ::setenv("SENTRY_ENVIRONMENT", "staging", 1);
  EXPECT_EQ(default_environment(), "staging");
  ::unsetenv("SENTRY_ENVIRONMENT");
  EXPECT_EQ(default_environment(), "production");
}

}  // namespace
}  // namespace fernwick::telemetry::crash
