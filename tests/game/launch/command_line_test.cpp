#include "game/launch/command_line.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace fernwick::game::launch {
namespace {

using Args = std::vector<std::string>;

const LaunchPaths kPaths = {"/jre/bin/java", "/mc/libraries", "/mc/libraries/a.jar:/v/1.jar",
                            "/mc/natives",   "/games/a",      "/mc/assets",
                            "1.20.1"};

VersionArgument plain(std::string text) { return {std::move(text), false, true, {}}; }
VersionArgument conditional(std::vector<std::string> values, bool allow = true) {
  return {"", true, allow, std::move(values)};
}

LaunchVersion modern_version() {
  LaunchVersion version;
  version.main_class = "net.minecraft.client.main.Main";
  version.assets = "5";
  version.has_arguments_block = true;
  version.jvm = {conditional({"-XstartOnFirstThread"}, false),
                 plain("-Djava.library.path=${natives_directory}"),
                 plain("-Dminecraft.launcher.brand=${launcher_name}"),
                 plain("-Dminecraft.launcher.version=${launcher_version}"),
                 plain("-cp"),
                 plain("${classpath}")};
  version.game = {
      plain("--username"),
      plain("${auth_player_name}"),
      plain("--version"),
      plain("${version_name}"),
      plain("--uuid"),
      plain("${auth_uuid}"),
      plain("--accessToken"),
      plain("${auth_access_token}"),
      plain("--userType"),
      plain("${user_type}"),
      plain("--xuid"),
      plain("${auth_xuid}"),
      conditional({"--demo"}),
      conditional({"--width", "${resolution_width}", "--height", "${resolution_height}"}),
      conditional({"--quickPlayMultiplayer", "${quickPlayMultiplayer}"})};
  return version;
}

LaunchVersion legacy_version() {
  LaunchVersion version;
  version.main_class = "net.minecraft.launchwrapper.Launch";
  version.assets = "1.12";
  version.minecraft_arguments =
      " --username ${auth_player_name} --session ${auth_session}  --uuid ${auth_uuid} "
      "--accessToken ${auth_access_token} --userType ${user_type} --tweakClass A --tweakClass B";
  return version;
}

const Args kHostFlags = {"-Dminecraft.api.auth.host=https://0.0.0.0",
                         "-Dminecraft.api.account.host=https://0.0.0.0",
                         "-Dminecraft.api.session.host=https://0.0.0.0",
                         "-Dminecraft.api.services.host=https://0.0.0.0"};

Args concat(std::initializer_list<Args> parts) {
  Args all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(LaunchArgumentsTest, ModernAndLegacyFilesForEachAccountKind) {
  const uint32_t memory = 2048;
  LaunchSettings settings;
  settings.memory_mb = memory;
  settings.java_args = "-XX:+UseG1GC  -Dname=\"two words\"";
  const Args head = {"-Xmx2048m", "-Xms2048m", "-Dlog4j2.formatMsgNoLookups=true",
                     "-Dlog4j2.disableJmx=true"};
  const Args user = {"-Dfile.encoding=UTF-8", "-XX:+UseG1GC", "-Dname=two words"};
  const Args modern_jvm = {
      "-Djava.library.path=/mc/natives",    "-Dminecraft.launcher.brand=Fernwick",
      "-Dminecraft.launcher.version=2.0.7", "-cp",
      "/mc/libraries/a.jar:/v/1.jar",       "net.minecraft.client.main.Main"};
  const Args legacy_jvm = {
      "-Djava.library.path=/mc/natives",    "-Dminecraft.launcher.brand=Fernwick",
      "-Dminecraft.launcher.version=2.0.7", "-cp",
      "/mc/libraries/a.jar:/v/1.jar",       "net.minecraft.launchwrapper.Launch"};

  const std::string offline_uuid = "0b7c2a4e-1111-2222-3333-444455556666";
  const LaunchIdentity offline{AccountKind::kFree, "Steve", offline_uuid, offline_uuid};
  const LaunchIdentity microsoft{AccountKind::kMicrosoft, "Alex", "ms-token",
                                 "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"};
  const LaunchIdentity own{AccountKind::kFernwick, "Own", "",
                           "12345678-1234-1234-1234-123456789abc"};
  AuthChoice with_session;
  with_session.session =
      GameSession{"session-token", "99999999-8888-7777-6666-555555555555", "Skin"};
  with_session.agent_jar = "/data/tools/authlib-injector.jar";
  with_session.agent_api_root = "https://skins.example/api/v1/skins/";
  AuthChoice fallback;
  fallback.offline_fallback = true;

  struct Case {
    const char* label;
    LaunchVersion version;
    LaunchIdentity identity;
    AuthChoice auth;
    Args expected;
  };
  const Case cases[] = {
      {"modern, offline",
       modern_version(),
       offline,
       {},
       concat({head,
               kHostFlags,
               user,
               modern_jvm,
               {"--username", "Steve", "--version", "1.20.1", "--uuid",
                "0b7c2a4e111122223333444455556666", "--accessToken", offline_uuid, "--userType",
                "legacy", "--xuid", "${auth_xuid}"}})},
      {"modern, microsoft",
       modern_version(),
       microsoft,
       {},
       concat({head,
               user,
               modern_jvm,
               {"--username", "Alex", "--version", "1.20.1", "--uuid",
                "aaaaaaaabbbbccccddddeeeeeeeeeeee", "--accessToken", "ms-token", "--userType",
                "msa", "--xuid", "${auth_xuid}"}})},
      {"modern, own account with a session", modern_version(), own, with_session,
       concat({head,
               {"-javaagent:/data/tools/authlib-injector.jar=https://skins.example/api/v1/skins/"},
               user,
               modern_jvm,
               {"--username", "Skin", "--version", "1.20.1", "--uuid",
                "99999999888877776666555555555555", "--accessToken", "session-token", "--userType",
                "msa", "--xuid", "${auth_xuid}"}})},
      {"legacy, offline",
       legacy_version(),
       offline,
       {},
       concat({head,
               kHostFlags,
               user,
               legacy_jvm,
               {"--username", "Steve", "--session", "token:" + offline_uuid + ":" + offline_uuid,
                "--uuid", "0b7c2a4e111122223333444455556666", "--accessToken", offline_uuid,
                "--userType", "legacy", "--tweakClass", "B"}})},
      {"legacy, microsoft",
       legacy_version(),
       microsoft,
       {},
       concat({head,
               user,
               legacy_jvm,
               {"--username", "Alex", "--session",
                "token:ms-token:aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee", "--uuid",
                "aaaaaaaabbbbccccddddeeeeeeeeeeee", "--accessToken", "ms-token", "--userType",
                "msa", "--tweakClass", "B"}})},
      {"legacy, own account started offline", legacy_version(), own, fallback,
       concat({head,
               kHostFlags,
               user,
               legacy_jvm,
               {"--username", "Own", "--session", "token::12345678-1234-1234-1234-123456789abc",
                "--uuid", "12345678123412341234123456789abc", "--accessToken", "", "--userType",
                "msa", "--tweakClass", "B"}})},
  };
  for (const auto& c : cases) {
    const auto values = launch_placeholders(kPaths, c.version, c.identity, c.auth, settings);
    const auto args = launch_arguments(values, c.version, c.auth, c.identity.kind, settings);
    ASSERT_TRUE(args.has_value()) << c.label;
    EXPECT_EQ(*args, c.expected) << c.label;
  }
}

TEST(LaunchArgumentsTest, WindowServerFullscreenAndQuiltAddWhatTheyAsk) {
  LaunchSettings settings;
  settings.window_size = WindowSize{1280, 0};
  settings.server = "play.example:25565";
  settings.fullscreen = true;
  settings.loader_jvm_flag = "-Dloader.disable_forked_guis=true";
  settings.java_args = "-Dopen=\"quote";
  const LaunchIdentity identity{AccountKind::kMicrosoft, "Alex", "t", "u"};
  const auto version = modern_version();
  const auto values = launch_placeholders(kPaths, version, identity, {}, settings);
  const auto args = launch_arguments(values, version, {}, identity.kind, settings);
  ASSERT_TRUE(args.has_value());
  const Args tail(args->end() - 5, args->end());
  EXPECT_EQ(tail, (Args{"--width", "1280", "--quickPlayMultiplayer", "play.example:25565",
                        "--fullscreen"}));
  EXPECT_NE(std::ranges::find(*args, "-Dloader.disable_forked_guis=true"), args->end());
  // A JVM argument text with an open quote goes in whole, as one argument.
  EXPECT_NE(std::ranges::find(*args, "-Dopen=\"quote"), args->end());
  EXPECT_EQ(std::ranges::find(*args, "--demo"), args->end());
}

TEST(LaunchArgumentsTest, AHostilePlayerNameStaysOneLiteralArgument) {
  const LaunchIdentity identity{AccountKind::kFree, "${auth_access_token}; rm -rf ~", "u", "u"};
  const auto version = modern_version();
  const auto values = launch_placeholders(kPaths, version, identity, {}, {});
  const auto args = launch_arguments(values, version, {}, identity.kind, {});
  ASSERT_TRUE(args.has_value());
  const auto name = std::ranges::find(*args, "--username");
  ASSERT_NE(name, args->end());
  EXPECT_EQ(*(name + 1), "${auth_access_token}; rm -rf ~");
}

// A value that begins with "--" is still a value: a player named "--version" (or "--uuid") is
// neither taken for the version option nor removed with it.
TEST(LaunchArgumentsTest, AValueThatLooksLikeAnOptionStaysAValue) {
  const auto game_arguments = [](const Args& args) {
    const auto main = std::ranges::find_if(
        args, [](const std::string& a) { return a.ends_with(".Main") || a.ends_with(".Launch"); });
    return Args(main + 1, args.end());
  };
  for (const std::string name : {"--version", "--uuid", "--tweakClass"}) {
    const LaunchIdentity identity{AccountKind::kFree, name, "tok", "0b7c2a4e-1111"};
    const auto modern = modern_version();
    auto args = launch_arguments(launch_placeholders(kPaths, modern, identity, {}, {}), modern, {},
                                 identity.kind, {});
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(game_arguments(*args),
              (Args{"--username", name, "--version", "1.20.1", "--uuid", "0b7c2a4e1111",
                    "--accessToken", "tok", "--userType", "legacy", "--xuid", "${auth_xuid}"}))
        << name;
    const auto legacy = legacy_version();
    args = launch_arguments(launch_placeholders(kPaths, legacy, identity, {}, {}), legacy, {},
                            identity.kind, {});
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(
        game_arguments(*args),
        (Args{"--username", name, "--session", "token:tok:0b7c2a4e-1111", "--uuid", "0b7c2a4e1111",
              "--accessToken", "tok", "--userType", "legacy", "--tweakClass", "B"}))
        << name;
  }
}

}  // namespace
}  // namespace fernwick::game::launch
