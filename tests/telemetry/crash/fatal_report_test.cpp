#include "telemetry/crash/fatal_report.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/process.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/run_async.h"
#include "support/wait_until.h"
#include "telemetry/crash/crash_envelope.h"
#include "telemetry/crash/crash_reporter.h"

namespace fernwick::telemetry::crash {
namespace {

using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeResponse;

// Runs the crashing program; it must die of `signal_number` and leave its report.
void crash_child(const std::filesystem::path& reports, const std::string& endpoint,
                 const char* fault, int signal_number) {
  platform::Command command;
  command.program = CRASH_CHILD;
  command.args = {reports.string(), endpoint, fault};
  const auto ran = platform::run_and_capture(command, 60s);
  ASSERT_FALSE(ran.timed_out);
  EXPECT_EQ(ran.status.signal, signal_number) << "exit code " << ran.status.code << ran.err;
  ASSERT_TRUE(std::filesystem::exists(reports / std::string(kFatalReportName)));
  EXPECT_FALSE(std::filesystem::exists(reports / (std::string(kFatalReportName) + ".partial")));
}

CrashReportSettings next_start(const FakeHttpServer& server, const std::filesystem::path& reports) {
  CrashReportSettings settings;
  settings.endpoint = endpoint_of(server);
  settings.client = net::http::HttpClient{};
  settings.reports_dir = reports;
  return settings;
}

TEST(FatalSignalReport, TheNextStartSendsWhatTheCrashedRunLeft) {
  struct Case {
    const char* fault;
    int signal_number;
    const char* type;
  };
  const Case cases[] = {
      {"segv", SIGSEGV, "SIGSEGV"}, {"stack", SIGSEGV, "SIGSEGV"}, {"abort", SIGABRT, "SIGABRT"},
      {"bus", SIGBUS, "SIGBUS"},    {"ill", SIGILL, "SIGILL"},     {"fpe", SIGFPE, "SIGFPE"},
  };
  FakeHttpServer server;
  server.on("POST", kEnvelopePath).reply(FakeResponse::json(R"({"id":"x"})"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    server.clear_records();
    test::TempFolder reports;
    crash_child(reports.path(), endpoint_of(server), c.fault, c.signal_number);
    if (HasFatalFailure()) return;

    auto reporter = start_crash_reporter(next_start(server, reports.path()));
    ASSERT_TRUE(test::wait_until([&] { return server.count(kEnvelopePath) == 1; }));
    const auto event = read_envelope(server.requests(kEnvelopePath).at(0).body).event;
    EXPECT_EQ(event["level"], "fatal");
    EXPECT_EQ(event["release"], "Fernwick@2.0.7");
    EXPECT_EQ(event["tags"]["channel"], "beta");
    EXPECT_GT(event["timestamp"].get<double>(), 1.7e9);
    const auto& exception = event["exception"]["values"].at(0);
    EXPECT_EQ(exception["type"], c.type);
    EXPECT_EQ(exception["mechanism"]["handled"], false);
    EXPECT_EQ(exception["mechanism"]["meta"]["signal"]["number"], c.signal_number);
    EXPECT_TRUE(
        exception["value"].get<std::string>().starts_with(std::string("Fatal signal ") + c.type));
    const auto& program = event["debug_meta"]["images"].at(0);
    EXPECT_EQ(program["type"], "elf");
    EXPECT_EQ(program["code_id"].get<std::string>().size(), 40u);
    EXPECT_NE(program["image_addr"], "0x0");
    // Sent once: gone from the folder, so the start after this one sends nothing.
    EXPECT_TRUE(test::wait_until(
        [&] { return !std::filesystem::exists(reports / std::string(kFatalReportName)); }));
    reporter.reset();
    EXPECT_EQ(server.count(kEnvelopePath), 1u);
  }
}

TEST(FatalSignalReport, StaysForALaterStartWhileTheServiceCannotBeReached) {
  FakeHttpServer server;
  server.on("POST", kEnvelopePath).reply(FakeResponse::text(503, "later"));
  test::TempFolder reports;
  crash_child(reports.path(), endpoint_of(server), "segv", SIGSEGV);
  if (HasFatalFailure()) return;
  {
    auto reporter = start_crash_reporter(next_start(server, reports.path()));
    ASSERT_TRUE(test::wait_until([&] { return server.count(kEnvelopePath) == 1; }));
  }
  EXPECT_TRUE(std::filesystem::exists(reports / std::string(kFatalReportName)));

  server.on("POST", kEnvelopePath).reply(FakeResponse::json(R"({"id":"x"})"));
  auto reporter = start_crash_reporter(next_start(server, reports.path()));
  EXPECT_TRUE(test::wait_until(
      [&] { return !std::filesystem::exists(reports / std::string(kFatalReportName)); }));
  EXPECT_EQ(server.count(kEnvelopePath), 2u);
}

TEST(FatalSignalReport, AReportWithoutASignalLineIsNoEvent) {
  EXPECT_FALSE(read_fatal_report(""));
  EXPECT_FALSE(read_fatal_report("release Fernwick@2.0.7\nsignal x\n"));
  const platform::ProgramImage image{0x5000, "c3d957bd0b9b6318137aeae763cd4a1c7d96d15f"};
  const auto event =
      read_fatal_report(fatal_report_preamble("Fernwick@2.0.7", "production", "stable", image) +
                        "signal 11\ncode 1\naddress 0x10\npc 0x4000\ntime 1700000000\n");
  ASSERT_TRUE(event);
  EXPECT_EQ(event->tags.at("channel"), "stable");
  EXPECT_EQ(event->timestamp, 1700000000.0);
  const ExceptionValue& exception = event->exception->values.at(0);
  EXPECT_EQ(exception.value, "Fatal signal SIGSEGV (11) at address 0x10");
  ASSERT_TRUE(exception.stacktrace);
  EXPECT_EQ(exception.stacktrace->frames.at(0).instruction_addr, "0x4000");
  // The address is the program's own, which the build id names for symbolication.
  ASSERT_TRUE(event->debug_meta);
  const DebugImage& program = event->debug_meta->images.at(0);
  EXPECT_EQ(program.image_addr, "0x5000");
  EXPECT_EQ(program.code_id, "c3d957bd0b9b6318137aeae763cd4a1c7d96d15f");
  EXPECT_EQ(program.debug_id, "bd57d9c3-9b0b-1863-137a-eae763cd4a1c");
}

}  // namespace
}  // namespace fernwick::telemetry::crash
