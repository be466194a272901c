// The settings commands through the command frame, on the process-wide settings.
// Each test needs a fresh process (the settings are loaded once per process); ctest runs every
// test case in its own process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/runtime.h"
#include "serde/json.h"
#include "settings/common_config.h"
#include "settings/common_configuration.h"
#include "settings/endpoints.h"
#include "settings/loader_version.h"
#include "settings/settings_commands.h"
#include "support/command_call.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_home.h"

namespace fernwick::settings {
namespace {
namespace fs = std::filesystem;

// Fixture that runs the settings commands by name within the temporary home of its base class.
// Both call overloads end in test::call_command with the table from settings_commands(), so a test
// checks the Answer, its kind and its exact body, and not the return value of a C++ function.
class SettingsCommandsTest : public test::SettingsHomeTest {
 protected:
  fs::path common() const { return data() / "common.json"; }

  // Takes a finished payload, so a test can also send raw bytes, which the string overload below
  // has no way to express.
  command::Answer call(std::string_view name, command::Payload payload) {
    return test::call_command(settings_commands(), name, std::move(payload), runtime_);
  }
  // Without a second argument this sends an empty object, which is enough for commands that need
  // no arguments, such as get_common_config.
  command::Answer call(std::string_view name, std::string json = "{}") {
    return call(name, command::Payload::json(std::move(json)));
  }

  // One runtime serves all the calls of a test and lives as long as the fixture, so it outlasts
  // each command run on it.
  Runtime runtime_{2};
};

using Kind = command::Answer::Kind;

// The first command triggers the load. Comparing the file with the answer byte for byte shows that
// the defaults are written back at once, in the same serialized form the command returns.
TEST_F(SettingsCommandsTest, GetCommonConfigCreatesCommonJson) {
  // A file already present would be loaded instead, and the test would no longer show who created
  // it.
  ASSERT_FALSE(fs::exists(common()));
  const command::Answer answer = call("get_common_config");
  ASSERT_EQ(answer.kind, Kind::kJson);
  EXPECT_EQ(answer.body, serde::to_json(default_common_config()));
  EXPECT_EQ(test::read_file(common()), answer.body);
}

// A save takes the language from the request but keeps the window geometry it already holds. The
// request asks for height 1, width 2 at 3,4; the result is still 900 by 1300 at 10,20 and
// maximized.
TEST_F(SettingsCommandsTest, SaveKeepsTheStoredGeometry) {
  // This must come before the first command: that command loads the settings, and a later edit of
  // the file would go unnoticed.
  test::write_file(
      common(),
      R"({"window_size":{"height":900,"width":1300,"position":{"x":10,"y":20},"is_maximized":true}})");
  const auto saved = call(
      "save_common_config",
      R"({"config":{"language":"en-US","window_size":{"height":1,"width":2,"position":{"x":3,"y":4}}}})");
  ASSERT_EQ(saved.kind, Kind::kJson) << saved.body;
  // A command without a result answers the JSON text null, not an empty body.
  EXPECT_EQ(saved.body, "null");
  const CommonConfiguration now =
      serde::from_json<CommonConfiguration>(call("get_common_config").body);
  EXPECT_EQ(now.language, "en-US");
  EXPECT_EQ(now.window_size, (LauncherWindowSize{900, 1300, {10, 20}, true}));
  // The file is checked apart from the command's answer, because the settings in memory and those
  // on disk could each go wrong alone.
  const CommonConfiguration in_file =
      serde::from_json<CommonConfiguration>(test::read_file(common()));
  EXPECT_EQ(in_file.language, "en-US");
  EXPECT_EQ(in_file.window_size, now.window_size);
}

// The text is an object cut off after its first member. Loading gives defaults and leaves the file
// alone; the save then moves the broken text to a new name before it writes a good file.
TEST_F(SettingsCommandsTest, CorruptCommonJsonIsKeptAsideAndTheLauncherStartsOnDefaults) {
  test::write_file(common(), "{\"language\":\"en-US\",");
  const command::Answer answer = call("get_common_config");
  EXPECT_EQ(answer.body, serde::to_json(default_common_config()));
  // Reading must not touch the broken file, or the player's text would be lost before a copy
  // exists.
  EXPECT_EQ(test::read_file(common()), "{\"language\":\"en-US\",");

  // The answer is itself a JSON object, so it can be spliced in as the value of config without
  // quoting.
  EXPECT_EQ(call("save_common_config", "{\"config\":" + answer.body + "}").body, "null");
  int kept = 0;
  for (const auto& e : fs::directory_iterator(data())) {
    // Only the start of the name is matched, since the part after the last hyphen is chosen by the
    // save.
    if (e.path().filename().string().starts_with("common.json.corrupt-")) {
      ++kept;
      EXPECT_EQ(test::read_file(e.path()), "{\"language\":\"en-US\",");
    }
  }
  // The count is needed as well: with no match, the check inside the loop would not run at all.
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(test::read_file(common()), answer.body);
}

// The cases fail at different stages: a missing key, a payload of the wrong form, a value of the
// wrong type or range, and then the checks on well-formed settings. An error at each stage has to
// stop the command before it stores anything.
TEST_F(SettingsCommandsTest, SaveArgumentErrorsAnswerTheirTextAndChangeNothing) {
  // Creates common.json, so there is a text to compare with at the end.
  call("get_common_config");
  const std::string before = test::read_file(common());
  const std::pair<command::Payload, std::string> cases[] = {
      {command::Payload::json("{}"),
       "invalid args `config` for command `save_common_config`: command save_common_config "
       "missing required key config"},
      {command::Payload::bytes("raw"),
       "invalid args `config` for command `save_common_config`: command save_common_config "
       "expected a value for key config but the IPC call used a bytes payload"},
      {command::Payload::json(R"({"config":{"parallel_downloads":-1}})"),
       "invalid args `config` for command `save_common_config`: invalid value: integer `-1`, "
       "expected u16"},
      {command::Payload::json(R"({"config":null})"),
       "invalid args `config` for command `save_common_config`: invalid type: null, expected "
       "struct CommonConfiguration"},
      {command::Payload::json(
           R"({"config":{"network_settings":{"proxy_settings":{"proxy_type":"FTP","ip":"h"}}}})"),
       "Invalid proxy settings: unsupported proxy type `FTP`"},
      // The system would cut the path at the NUL and run another program than the one shown.
      {command::Payload::json(
           R"({"config":{"minecraft_settings":{"java_settings":{"java_path":"/jdk/bin/java\u0000x"}}}})"),
       "java_path: path contains a NUL byte"},
      {command::Payload::json(
           R"({"config":{"minecraft_settings":{"java_settings":{"java_args":"-Xmx2G\u0000x"}}}})"),
       "java_args: text contains a NUL byte"},
      {command::Payload::json(
           R"({"config":{"minecraft_settings":{"pre_launch_command":"echo a\u0000b"}}})"),
       "pre_launch_command: text contains a NUL byte"},
      {command::Payload::json(R"({"config":{"minecraft_settings":{"wrapper_command":"\u0000"}}})"),
       "wrapper_command: text contains a NUL byte"},
      {command::Payload::json(
           R"({"config":{"minecraft_settings":{"post_exit_command":"sync\u0000; rm x"}}})"),
       "post_exit_command: text contains a NUL byte"},
      // The server becomes a game argument.
      {command::Payload::json(
           R"({"config":{"minecraft_settings":{"connect_to_server":"play.example.org\u0000--evil"}}})"),
       "connect_to_server: text contains a NUL byte"},
  };
  for (const auto& [payload, text] : cases) {
    const command::Answer answer = call("save_common_config", payload);
    EXPECT_EQ(answer.kind, Kind::kError);
    EXPECT_EQ(answer.body, text);
  }
  EXPECT_EQ(test::read_file(common()), before);
}

// An error answer does not mean the change was undone: the file could not be written, yet the next
// get_common_config returns de-DE from memory.
TEST_F(SettingsCommandsTest, FailedWriteOfCommonJsonIsAnsweredAndTheSettingsHold) {
  call("get_common_config");
  // The folder has to appear after the first load. One found during the load would count as an
  // unreadable file, and the first save would move it aside instead of failing.
  fs::remove(common());
  test::write_file(common() / "blocker", "x");  // a folder where the file should be
  const command::Answer answer = call("save_common_config", R"({"config":{"language":"de-DE"}})");
  ASSERT_EQ(answer.kind, Kind::kError);
  // Only the start is compared, because the rest is the reason for the failure and may differ
  // between systems.
  EXPECT_TRUE(answer.body.starts_with("Failed to write " + common().string() + ": "))
      << answer.body;
  EXPECT_EQ(serde::from_json<CommonConfiguration>(call("get_common_config").body).language,
            "de-DE");
}

// The probe compares directories rather than strings, so a trailing slash, a dot component or a
// symlink still matches. A subfolder, another folder and a missing one do not.
TEST_F(SettingsCommandsTest, ProbeKnowsTheConfiguredGameDirectoryInAnyForm) {
  const fs::path games = home() / "games";
  fs::create_directories(games / "versions");
  fs::create_directory_symlink(games, home() / "games-link");
  // The path goes into the JSON text unescaped, so it must not contain a quote or a backslash.
  test::write_file(common(),
                   R"({"minecraft_settings":{"default_game_path":")" + games.string() + R"("}})");
  // Joining with an empty path adds a trailing separator, and fs::path keeps the dot component, so
  // these entries really differ as text.
  const std::pair<fs::path, bool> cases[] = {
      {games, true},
      {games / "", true},
      {home() / "." / "games", true},
      {home() / "games-link", true},
      {games / "versions", false},
      {game(), false},
      {home() / "missing", false},
  };
  for (const auto& [folder, expected] : cases) {
    EXPECT_EQ(probe_default_game_dir(folder), expected) << folder;
  }
}

// The same functions are called before and after one save. The new answers appear without a
// reload, so none of them may hold on to a value from an earlier call.
TEST_F(SettingsCommandsTest, EndpointFunctionsReadTheSettingsAtEachCall) {
  const std::string files(kFilesHostBase);
  test::write_file(game() / "versions" / "1.20.1-fabric-0.15" / "1.20.1-fabric-0.15.json", "{}");
  EXPECT_EQ(fabric_meta_base_url(), files + "/fat");
  EXPECT_EQ(neoforge_maven_base_url(), kPublicNeoForgeMaven);
  EXPECT_FALSE(is_beta_channel());
  EXPECT_EQ(authlib_injector_url(), kAuthlibInjectorDownload);
  EXPECT_EQ(mirror_modrinth_cdn_url("https://cdn.modrinth.com/data/a.jar"),
            files + "/mr/data/a.jar");
  // The answer is the loader version, the last part of the folder name 1.20.1-fabric-0.15, and not
  // a path.
  EXPECT_EQ(version_json_path("1.20.1", ModloaderType::kFabric), "0.15");

  // The values cover the ways a base URL is read: trailing slashes are cut, however many there
  // are, and a null base turns mirroring off for that host.
  ASSERT_EQ(call("save_common_config", R"({"config":{"network_settings":{
      "fabric_meta_base_url":"https://m.example///","update_channel":"beta",
      "authlib_injector_url":"https://a.example/agent.jar/","modrinth_cdn_base_url":"",
      "fabric_maven_base_url":null,"quilt_maven_base_url":"https://q.example/"}}})")
                .body,
            "null");
  EXPECT_EQ(fabric_meta_base_url(), "https://m.example");
  EXPECT_TRUE(is_beta_channel());
  EXPECT_EQ(authlib_injector_url(), "https://a.example/agent.jar");
  EXPECT_EQ(mirror_modrinth_cdn_url("https://cdn.modrinth.com/data/a.jar"),
            "https://cdn.modrinth.com/data/a.jar");
  EXPECT_EQ(mirror_fabric_quilt_url("https://maven.fabricmc.net/net/x.jar"),
            "https://maven.fabricmc.net/net/x.jar");
  // The http form of the host is recognised too, and the path is kept. The base loses its final
  // slash first, so the joined URL has no double slash.
  EXPECT_EQ(mirror_fabric_quilt_url("http://maven.quiltmc.org/repository/y.jar"),
            "https://q.example/repository/y.jar");
}

// A status such as 404 still proves that the connection works, so it is returned as a plain JSON
// number and not as an error.
TEST_F(SettingsCommandsTest, ProxyCheckAnswersAnyStatusAndFailsOnlyWithoutAnAnswer) {
  test::FakeHttpServer server;
  server.on("GET", "/missing").reply(test::FakeResponse::text(404, "gone"));
  server.on("GET", "/auth").reply(test::FakeResponse::text(407, "proxy auth"));

  for (const auto& [path, status] : {std::pair{"/missing", "404"}, std::pair{"/auth", "407"}}) {
    const command::Answer answer =
        call("check_proxy_connection", R"({"url":")" + server.url(path) + R"("})");
    EXPECT_EQ(answer.kind, command::Answer::Kind::kJson) << answer.body;
    EXPECT_EQ(answer.body, status);
  }
  // Exactly one request arrived, so an error status does not cause a retry.
  EXPECT_EQ(server.count("/missing"), 1u);

  // This text cannot be parsed as a URL, so the command fails while building the request, before
  // anything is sent.
  const command::Answer bad = call("check_proxy_connection", R"({"url":"not a url"})");
  EXPECT_EQ(bad.kind, command::Answer::Kind::kError);
  EXPECT_EQ(bad.body, "builder error");
}

}  // namespace
}  // namespace fernwick::settings
