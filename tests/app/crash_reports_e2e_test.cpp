// The crash reports of the built launcher, sent to a loopback crash-report service.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/launcher_process.h"

namespace fernwick::test {
namespace {

constexpr const char* kEnvelopePath = "/api/5/envelope/";
constexpr std::string_view kStorageTarget = "Fernwick::config::common_storage";

nlohmann::json event_of(const RecordedRequest& request) {
  const std::string& body = request.body;
  const auto second = body.find('\n', body.find('\n') + 1);
  return nlohmann::json::parse(body.substr(second + 1));
}

class CrashReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.on("POST", kEnvelopePath).reply(FakeResponse::json(R"({"id":"x"})"));
  }

  /// Where the loopback service is named as the endpoint: its own file, or common.json as an
  /// older version kept it.
  enum class EndpointIn { kOwnFile, kOlderCommonJson };

  // Settings with the loopback service as the endpoint; the folder setting makes every
  // clear_cache call log an error. A crashed run's report waits in the reports folder.
  void prepare(bool telemetry, EndpointIn where = EndpointIn::kOwnFile) {
    nlohmann::json config = {
        {"enable_telemetry", telemetry},
        {"network_settings", {{"update_channel", "beta"}}},
        {"minecraft_settings", {{"default_game_path", std::string("/x\0/y", 5)}}}};
    if (where == EndpointIn::kOwnFile) {
      write_file(endpoint_file(), nlohmann::json{{"endpoint", endpoint()}}.dump());
    } else {
      config["network_settings"]["crash_report_endpoint"] = endpoint();
    }
    write_file(common_json(), config.dump());
    write_file(report_file(),
               "release Fernwick@2.0.7\nenvironment production\nchannel beta\n"
               "signal 11\ncode 1\naddress 0x0\npc 0x1234\ntime 1700000000\n");
  }

  std::string endpoint() const {
    return "http://key5@127.0.0.1:" + std::to_string(service_.port()) + "/5";
  }
  std::filesystem::path common_json() const { return home_.path() / ".fernwick" / "common.json"; }
  std::filesystem::path endpoint_file() const {
    return home_.path() / ".fernwick" / "crash-report-endpoint.json";
  }

  std::filesystem::path report_file() const {
    return home_.path() / ".fernwick" / "crash-reports" / "fatal-signal.report";
  }

  static void fail_a_cache_clear(const LauncherProcess& launcher) {
    launcher.client().call(
        "clear_cache",
        R"({"options":{"versions":true,"assets":false,"libraries":false,"logs":false}})");
  }

  // The first event received at `level` whose logger is `target` (any logger when empty).
  std::optional<nlohmann::json> first_event(std::string_view level, std::string_view target) {
    for (const auto& request : service_.requests(kEnvelopePath)) {
      auto event = event_of(request);
      if (event["level"] != level) continue;
      if (!target.empty() && event.value("logger", "") != target) continue;
      return event;
    }
    return std::nullopt;
  }

  TempHome home_;
  FakeHttpServer service_;
};

TEST_F(CrashReportsTest, TheLastCrashAndErrorsReachTheConfiguredService) {
  prepare(true);
  LauncherProcess launcher;
  // Errors of the start-up's own steps may travel before or between the reports looked at here.
  ASSERT_TRUE(eventually([&] { return first_event("fatal", "").has_value(); }, "the crash report"));
  const auto crash = *first_event("fatal", "");
  EXPECT_EQ(crash["exception"]["values"][0]["type"], "SIGSEGV");
  ASSERT_TRUE(eventually([&] { return !std::filesystem::exists(report_file()); },
                         "the sent report removed"));

  fail_a_cache_clear(launcher);
  ASSERT_TRUE(eventually([&] { return first_event("error", kStorageTarget).has_value(); },
                         "the error report"));
  const auto error = *first_event("error", kStorageTarget);
  EXPECT_EQ(error["release"], "Fernwick@2.0.7");
  EXPECT_EQ(error["tags"]["channel"], "beta");
  bool start_seen = false;
  for (const auto& crumb : error["breadcrumbs"]["values"]) {
    start_seen = start_seen || crumb["message"] == "Start load launcher!";
  }
  EXPECT_TRUE(start_seen) << error["breadcrumbs"].dump();
  EXPECT_EQ(error.dump().find(home_.path().string()), std::string::npos);
  EXPECT_EQ(launcher.terminate().code, 0);
}

// common.json of an older version named the endpoint among the network settings: the first start
// moves it into its own file, drops it from common.json, and the reports go there.
TEST_F(CrashReportsTest, TheEndpointOfAnOlderCommonJsonMovesToItsOwnFile) {
  prepare(true, EndpointIn::kOlderCommonJson);
  LauncherProcess launcher;
  ASSERT_TRUE(eventually([&] { return first_event("fatal", "").has_value(); }, "the crash report"));
  EXPECT_EQ(read_file(common_json()).find("crash_report_endpoint"), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(read_file(endpoint_file())),
            (nlohmann::json{{"endpoint", endpoint()}}));
  const auto settings = nlohmann::json::parse(launcher.client().call("get_common_config").body);
  EXPECT_EQ(settings["network_settings"].size(), 28u);
  EXPECT_EQ(settings["network_settings"]["update_channel"], "beta");
  EXPECT_EQ(launcher.terminate().code, 0);
}

TEST_F(CrashReportsTest, WithoutTheUsersConsentNothingIsSentAndTheLastCrashIsDropped) {
  prepare(false);
  LauncherProcess launcher;
  fail_a_cache_clear(launcher);
  EXPECT_FALSE(std::filesystem::exists(report_file()));
  EXPECT_EQ(launcher.terminate().code, 0);
  EXPECT_EQ(service_.count(), 0u);
}

}  // namespace
}  // namespace fernwick::test
