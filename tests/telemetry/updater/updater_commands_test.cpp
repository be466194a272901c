/*
 * Calls the updater's commands by name with JSON arguments, as the page would, and compares the
 * JSON bodies they return. The commands take their settings from the shared UPDATER_CONFIG, so it
 * has to be set before the first call.
 */
#include "telemetry/updater/updater_commands.h"

#include <gtest/gtest.h>

#include "core/runtime.h"
#include "net/http/host_map.h"
#include "support/command_call.h"
#include "support/fake_http_server.h"
#include "telemetry/updater/updater_config.h"

namespace fernwick::telemetry::updater {
namespace {

using test::FakeHttpServer;
using test::FakeResponse;

TEST(UpdaterCommands, CheckAnswersTheOfferOrNullAndReleasesReadTheirArguments) {
  FakeHttpServer server;
  const std::string check = "/api/v1/updater/public/new-updater/check/beta/linux/x86_64/2.0.7";
  // Two replies for two calls: the first check gets an offer, the second a 204.
  server.on("GET", check)
      .reply(FakeResponse::json(R"({"version":"2.1.0-beta.2","platforms":{"linux-x86_64":)"
                                R"({"url":"https://f/x","signature":"s"}}})"))
      .reply(FakeResponse::status_only(204));
  server.on("GET", "/api/v1/updater/public/new-updater/releases")
      .reply(FakeResponse::json(R"({"items":[],"page":2,"page_count":2,"total":10})"));
  UpdaterConfig config;
  config.current_version = "2.0.7";
  config.arch = "x86_64";
  // This one callback decides both the `beta` part of the check path and `channel=beta` in the
  // releases query. The command arguments never name a channel.
  config.beta_channel = [] { return true; };
  auto map = net::http::HostMap::parse("https://api.fernwick.app=" + server.url(""));
  config.client = net::http::HttpClient(
      {.host_map = std::make_shared<const net::http::HostMap>(std::move(*map))});
  // The config is moved from here, so further changes to the local variable would not reach the
  // commands.
  UPDATER_CONFIG.set(std::move(config));
  Runtime runtime(2);
  const auto table = updater_commands();
  // The answer adds the running version and gives missing notes as null, while the download URL
  // and signature are left out.
  EXPECT_EQ(test::call_command(table, "check_for_update", "{}", runtime).body,
            R"({"version":"2.1.0-beta.2","currentVersion":"2.0.7","notes":null})");
  EXPECT_EQ(test::call_command(table, "check_for_update", "{}", runtime).body, "null");
  EXPECT_EQ(
      test::call_command(table, "get_launcher_releases", R"({"page":2,"pageSize":5})", runtime)
          .body,
      R"({"items":[],"page":2,"page_count":2,"total":10})");
  EXPECT_EQ(server.requests("/api/v1/updater/public/new-updater/releases")[0].query,
            "channel=beta&page=2&pageSize=5");
  // Both arguments are required, and the error names the first missing one by its JSON spelling,
  // pageSize.
  EXPECT_EQ(test::call_command(table, "get_launcher_releases", R"({"page":2})", runtime).body,
            "invalid args `pageSize` for command `get_launcher_releases`: command "
            "get_launcher_releases missing required key pageSize");
}

}  // namespace
}  // namespace fernwick::telemetry::updater
