/*
 * Pins down the JSON form of the launcher's settings: defaults, accepted inputs, exact error texts
 * and the written result. Most checks go through a round trip that reads a text as a settings type
 * and returns either its written form or the error, so both outcomes are compared as plain
 * strings. Two paths are covered, reading the text directly and converting a parsed value; they
 * differ in positions, repeated keys and surplus array elements. The default Java memory depends
 * on the machine, so it is computed and not fixed in the expected text.
 */
#include "settings/common_configuration.h"

#include <gtest/gtest.h>

#include "platform/system_info.h"
#include "serde/json.h"
#include "support/files.h"

namespace fernwick::settings {
namespace {

// The written form of `text` read as T, or the reader's error text.
template <class T>
std::string round_trip(std::string_view text) {
  // Only serde::Error is turned into text; any other exception escapes and fails the test. No JSON
  // text starts with "error: ", so a failure can't be mistaken for a written record.
  try {
    return serde::to_json(serde::from_json<T>(text));
  } catch (const serde::Error& e) {
    return std::string("error: ") + e.what();
  }
}

// The same through the parsed-value reader (the command argument path).
template <class T>
std::string round_trip_value(std::string_view text) {
  // Parsing first has two visible effects: equal keys are merged with the last one winning, and
  // errors from the conversion have no position.
  try {
    return serde::to_json(serde::from_value<T>(serde::parse_value(text)));
  } catch (const serde::Error& e) {
    return std::string("error: ") + e.what();
  }
}

// Goes through the same function as the default itself, so the expected text fits whatever memory
// the test machine has.
std::string memory_default() {
  return std::to_string(java_memory_mib_for(platform::total_memory_bytes()));
}

TEST(ConfigSerdeTest, EmptyObjectAndArrayWriteTheGoldenDefaults) {
  std::string golden = test::read_file(FERNWICK_TEST_DATA "/data/common_defaults.json");
  const std::string placeholder = "\"xms\":0";
  // The golden file holds "xms":0 in place of the value that varies by machine. If that text were
  // missing, find would return npos and replace would throw std::out_of_range.
  golden.replace(golden.find(placeholder), placeholder.size(), "\"xms\":" + memory_default());
  EXPECT_EQ(round_trip<CommonConfiguration>("{}"), golden);
  EXPECT_EQ(round_trip<CommonConfiguration>("[]"), golden);
  EXPECT_EQ(round_trip_value<CommonConfiguration>("{}"), golden);
  // The built default must equal what the readers produce from empty input, or a new installation
  // and an empty file would behave differently.
  EXPECT_EQ(serde::to_json(default_common_config()), golden);
}

TEST(ConfigSerdeTest, JavaMemoryDefaultFollowsPhysicalMemory) {
  constexpr std::uint64_t kMiB = 1048576;
  // The default is half the physical memory in whole MiB, held between 1024 and 4096. 8067 gives
  // 4033, rounded down; 10240 would give 5120 and is cut to 4096; an unknown amount of 0 gives
  // 1024.
  const std::pair<std::uint64_t, std::int32_t> cases[] = {
      {0, 1024},
      {1024 * kMiB, 1024},
      {2048 * kMiB, 1024},
      {2050 * kMiB, 1025},
      {3072 * kMiB, 1536},
      {4096 * kMiB, 2048},
      {8067 * kMiB, 4033},
      {8192 * kMiB, 4096},
      {10240 * kMiB, 4096},
      {4096 * kMiB + kMiB - 1, 2048},
  };
  for (const auto& [bytes, mib] : cases) EXPECT_EQ(java_memory_mib_for(bytes), mib) << bytes;
}

struct Case {
  std::string input;
  std::string expected;  // written form, or "error: " and the reader's text
};

template <class T>
void check_text(const std::vector<Case>& cases) {
  // The input is added to the failure message because all cases share this one line.
  for (const auto& c : cases) EXPECT_EQ(round_trip<T>(c.input), c.expected) << c.input;
}

TEST(ConfigSerdeTest, ProxySettingsForms) {
  const std::string def =
      R"({"proxy_type":"none","ip":null,"port":null,"login":null,"password":null})";
  // Absent members take defaults, and so do those beyond the end of a short array. A port must be
  // a whole number from 0 to 65535, or null, and "8080" as text is not converted. An unknown key
  // is skipped with its nested value, and an empty ip stays an empty string, distinct from null. A
  // repeated key is refused even when its first value was null.
  check_text<ProxySettings>({
      {"{}", def},
      {"[]", def},
      {R"({"port":65535})",
       R"({"proxy_type":"none","ip":null,"port":65535,"login":null,"password":null})"},
      {R"({"port":0})", R"({"proxy_type":"none","ip":null,"port":0,"login":null,"password":null})"},
      {R"({"port":null})", def},
      {R"({"port":65536})",
       "error: invalid value: integer `65536`, expected u16 at line 1 column 13"},
      {R"({"port":-1})", "error: invalid value: integer `-1`, expected u16 at line 1 column 10"},
      {R"({"port":8080.5})",
       "error: invalid type: floating point `8080.5`, expected u16 at line 1 column 14"},
      {R"({"port":"8080"})",
       "error: invalid type: string \"8080\", expected u16 at line 1 column 14"},
      {R"({"proxy_type":null})",
       "error: invalid type: null, expected a string at line 1 column 18"},
      {R"({"proxy_type":5})",
       "error: invalid type: integer `5`, expected a string at line 1 column 15"},
      {R"({"ip":null,"ip":"h"})", "error: duplicate field `ip` at line 1 column 15"},
      {R"(["HTTP","h",3128,"u","p"])",
       R"({"proxy_type":"HTTP","ip":"h","port":3128,"login":"u","password":"p"})"},
      {R"(["HTTP","h",3128,"u","p",1])", "error: trailing characters at line 1 column 26"},
      {R"({"type":{"any":[1]},"ip":""})",
       R"({"proxy_type":"none","ip":"","port":null,"login":null,"password":null})"},
      {"null", "error: invalid type: null, expected struct ProxySettings at line 1 column 4"},
  });
  // The page's parsed argument keeps the later of two equal keys.
  EXPECT_EQ(round_trip_value<ProxySettings>(R"({"ip":null,"ip":"h"})"),
            R"({"proxy_type":"none","ip":"h","port":null,"login":null,"password":null})");
  // ProxySettings has five members. On this path the sixth element is reported by the array's
  // length, while the text reader above stops at it with "trailing characters".
  EXPECT_EQ(round_trip_value<ProxySettings>(R"(["none",null,null,null,null,null])"),
            "error: invalid length 6, expected fewer elements in array");
}

TEST(ConfigSerdeTest, NetworkSettingsUpdateChannelAndAlias) {
  const auto read = [](std::string_view text) { return serde::from_json<NetworkSettings>(text); };
  EXPECT_EQ(read(R"({"update_channel":"beta"})").update_channel, UpdateChannel::Beta);
  // A channel may also be given as an object whose single key is the name and whose value is null.
  EXPECT_EQ(read(R"({"update_channel":{"beta":null}})").update_channel, UpdateChannel::Beta);
  EXPECT_EQ(read(R"({"update_channel":{"stable":null}})").update_channel, UpdateChannel::Stable);
  // identity_base_url is a second name accepted for fernwick_base_url.
  EXPECT_EQ(read(R"({"identity_base_url":"https://id.example"})").fernwick_base_url,
            "https://id.example");
  // A short array sets the leading members and leaves the rest at their defaults.
  EXPECT_EQ(read(R"([false])").check_updates, false);
  EXPECT_EQ(read(R"({"request_timeout":0})").request_timeout, 0u);

  // Channel names are matched by exact case. The two names of the base URL count as one field, so
  // giving both is a duplicate in either order, and the message uses the main name. Both keys have
  // 17 letters, which is why the three duplicate cases share column 44.
  const std::vector<Case> failures = {
      {R"({"update_channel":"Beta"})",
       "error: unknown variant `Beta`, expected `stable` or `beta` at line 1 column 24"},
      {R"({"update_channel":"STABLE"})",
       "error: unknown variant `STABLE`, expected `stable` or `beta` at line 1 column 26"},
      {R"({"update_channel":{"nightly":null}})",
       "error: unknown variant `nightly`, expected `stable` or `beta` at line 1 column 28"},
      {R"({"update_channel":null})", "error: expected value at line 1 column 19"},
      {R"({"update_channel":{"beta":1}})",
       "error: invalid type: integer `1`, expected unit at line 1 column 27"},
      {R"({"update_channel":{"beta":null,"stable":null}})",
       "error: expected value at line 1 column 30"},
      {R"({"fernwick_base_url":"a","identity_base_url":"b"})",
       "error: duplicate field `fernwick_base_url` at line 1 column 44"},
      {R"({"identity_base_url":"a","fernwick_base_url":"b"})",
       "error: duplicate field `fernwick_base_url` at line 1 column 44"},
      {R"({"identity_base_url":"a","identity_base_url":"b"})",
       "error: duplicate field `fernwick_base_url` at line 1 column 44"},
      {R"({"request_timeout":-1})",
       "error: invalid value: integer `-1`, expected u64 at line 1 column 21"},
      {R"({"request_timeout":1.5})",
       "error: invalid type: floating point `1.5`, expected u64 at line 1 column 22"},
      {R"({"request_timeout":"10"})",
       "error: invalid type: string \"10\", expected u64 at line 1 column 23"},
      {R"({"check_updates":null})",
       "error: invalid type: null, expected a boolean at line 1 column 21"},
      {R"({"pastebin_service":null})",
       "error: invalid type: null, expected a string at line 1 column 24"},
      {R"({"proxy_settings":null})",
       "error: invalid type: null, expected struct ProxySettings at line 1 column 22"},
  };
  for (const auto& c : failures)
    EXPECT_EQ(round_trip<NetworkSettings>(c.input), c.expected) << c.input;
  // Merging equal keys does not help here: the two names are different keys, so both survive
  // parsing and the duplicate is found during the conversion.
  EXPECT_EQ(
      round_trip_value<NetworkSettings>(R"({"fernwick_base_url":"a","identity_base_url":"b"})"),
      "error: duplicate field `fernwick_base_url`");
}

TEST(ConfigSerdeTest, NetworkSettingsDefaultsAndNulls) {
  const NetworkSettings missing = serde::from_json<NetworkSettings>("{}");
  // An absent key and a null differ: {} gives modrinth_base_url its default address, whereas an
  // explicit null below clears it. neoforge_maven_base_url has no default and is empty either way.
  EXPECT_EQ(missing, default_network_settings());
  EXPECT_EQ(missing.modrinth_base_url, std::string(kContentProxyBase) + "/modrinth/v2");
  EXPECT_EQ(missing.neoforge_maven_base_url, std::nullopt);
  const NetworkSettings nulled = serde::from_json<NetworkSettings>(R"({"modrinth_base_url":null})");
  EXPECT_EQ(nulled.modrinth_base_url, std::nullopt);
  const std::string written = serde::to_json(nulled);
  // The null has to be written out. If the key were left out, the next read would bring the
  // default back and the cleared setting would be lost.
  EXPECT_NE(written.find(R"("modrinth_base_url":null)"), std::string::npos);
  EXPECT_EQ(written.find("identity_base_url"), std::string::npos);
  // A value read under the second name is written under the main one, so a saved file holds just
  // one of them.
  const std::string alias = serde::to_json(
      serde::from_json<NetworkSettings>(R"({"identity_base_url":"https://id.example"})"));
  EXPECT_NE(alias.find(R"("fernwick_base_url":"https://id.example")"), std::string::npos);
  EXPECT_EQ(alias.find("identity_base_url"), std::string::npos);
  // The written form reads back to the same record.
  NetworkSettings full = default_network_settings();
  // Changes an enum, an optional text and a nested member from their defaults, so a field lost in
  // writing would show up as a difference.
  full.update_channel = UpdateChannel::Beta;
  full.fernwick_base_url = "https://id.example";
  full.proxy_settings.port = 1;
  EXPECT_EQ(serde::from_json<NetworkSettings>(serde::to_json(full)), full);
  std::string too_long = "[true";
  for (int i = 1; i < 29; ++i) too_long += ",null";
  too_long += "]";
  EXPECT_TRUE(round_trip<NetworkSettings>(too_long).starts_with("error: "));
}

// The array form holds the record's 28 members in order, the proxy last; the page may send it,
// and a 29th element is refused. The member the last version added after the proxy (the update
// the player put off) is no member: its key in a file of that version is skipped and not written
// back.
TEST(ConfigSerdeTest, NetworkSettingsArrayFormHoldsTwentyEightMembers) {
  std::string array = R"([false,"beta",5,"hastebin")";
  // The four values above are followed by members 5 to 26 as null and member 27 as the client id,
  // 27 elements in all. The proxy appended below is the 28th.
  for (int member = 5; member <= 27; ++member) array += member == 27 ? R"(,"client-id")" : ",null";
  const std::string proxy = R"({"proxy_type":"HTTP","ip":"10.0.0.1","port":3128})";
  // Runs the same checks through both readers; they may word errors differently, so inside the
  // loop only the "error: " prefix is compared.
  for (const auto& read : {round_trip<NetworkSettings>, round_trip_value<NetworkSettings>}) {
    const std::string written = read(array + "," + proxy + "]");
    ASSERT_FALSE(written.starts_with("error: ")) << written;
    const auto settings = serde::from_json<NetworkSettings>(written);
    EXPECT_FALSE(settings.check_updates);
    EXPECT_EQ(settings.request_timeout, 5u);
    EXPECT_EQ(settings.microsoft_client_id, "client-id");
    // A null element clears the member, just as a null key does in the object form; the default
    // applies only to what is absent.
    EXPECT_EQ(settings.modrinth_base_url, std::nullopt);
    EXPECT_EQ(settings.proxy_settings.ip, "10.0.0.1");
    EXPECT_EQ(settings.proxy_settings.port, 3128);
    // The proxy given without login and password comes back with both as null, and the closing
    // braces show that it is the last member.
    EXPECT_TRUE(written.ends_with(
        R"("proxy_settings":{"proxy_type":"HTTP","ip":"10.0.0.1","port":3128,"login":null,"password":null}})"))
        << written;
    EXPECT_TRUE(read(array + "," + proxy + R"(,"99.0.0"])").starts_with("error: "));
    const std::string last_version =
        read(R"({"update_channel":"beta","update_later_version":"99.0.0"})");
    // Comparing with the same text minus the old key shows that the key changed nothing else in
    // the record.
    EXPECT_EQ(last_version, read(R"({"update_channel":"beta"})"));
    EXPECT_EQ(last_version.find("update_later_version"), std::string::npos);
  }
  EXPECT_EQ(round_trip_value<NetworkSettings>(array + "," + proxy + R"(,"99.0.0"])"),
            "error: invalid length 29, expected fewer elements in array");
  EXPECT_EQ(serde::to_json(default_network_settings()).find("crash_report_endpoint"),
            std::string::npos);
}

TEST(ConfigSerdeTest, GameDefaultsForms) {
  const std::string m = memory_default();
  const auto mc = [](std::string_view text) { return serde::from_json<MinecraftSettings>(text); };
  // An empty java_settings object still fills in the memory default, while a null for xms inside
  // it means that no value is set.
  EXPECT_EQ(mc(R"({"java_settings":{}})").java_settings.xms, std::stoi(m));
  EXPECT_EQ(mc(R"({"java_settings":{"xms":null}})").java_settings.xms, std::nullopt);
  const MinecraftSettings flags = mc("[true,false]");
  EXPECT_TRUE(flags.show_not_installed_versions);
  EXPECT_FALSE(flags.show_snapshots);
  // Not given in the array, so it keeps its default, which is true; a reader that merely zeroed
  // missing flags would fail here.
  EXPECT_TRUE(flags.show_old_releases);
  EXPECT_EQ(flags.java_settings.xms, std::stoi(m));
  const WindowSettings window =
      serde::from_json<WindowSettings>(R"({"window_size":{"width":1280}})");
  // The members stand in the order height, width, refresh rate, so 1280 is in second place. The
  // ones not named are 0.
  EXPECT_EQ(window.window_size, (WindowSize{0, 1280, 0}));
  EXPECT_FALSE(window.fullscreen);

  // xms takes any signed 32-bit number, even the negative limit -2147483648; reading checks the
  // type and not whether the amount makes sense. One past the upper limit is refused, and so is
  // 1e3, which counts as floating point though whole.
  check_text<JavaSettings>({
      {R"({"xms":null})", R"({"xms":null,"java_path":null,"java_args":null,"java_mode":null})"},
      {R"({"xms":-2147483648})",
       R"({"xms":-2147483648,"java_path":null,"java_args":null,"java_mode":null})"},
      {R"({"xms":2147483648})",
       "error: invalid value: integer `2147483648`, expected i32 at line 1 column 17"},
      {R"({"xms":1e3})",
       "error: invalid type: floating point `1000.0`, expected i32 at line 1 column 10"},
  });
  // A nested record can't be null, though it may be {}. The array has 13 members, so the 1 at
  // column 65 is the fourteenth element and is refused.
  check_text<MinecraftSettings>({
      {R"({"java_settings":null})",
       "error: invalid type: null, expected struct JavaSettings at line 1 column 21"},
      {R"({"show_alphas":true,"show_alphas":false})",
       "error: duplicate field `show_alphas` at line 1 column 33"},
      {"[true,false,true,false,null,null,null,{},{},null,null,null,null,1]",
       "error: trailing characters at line 1 column 65"},
  });
  // Sizes are unsigned 32-bit numbers, up to 4294967295, and are not optional: null is refused
  // where an absent key gives 0.
  check_text<WindowSize>({
      {R"({"width":-1})", "error: invalid value: integer `-1`, expected u32 at line 1 column 11"},
      {R"({"width":4294967295})", R"({"height":0,"width":4294967295,"refresh_rate":0})"},
      {R"({"height":null})", "error: invalid type: null, expected u32 at line 1 column 14"},
  });
  // Unknown keys are skipped whatever they contain and are not written back, so they are lost at
  // the next save. An empty icons_path stays an empty string.
  const MinecraftSettings unknown = mc(R"({"extra":{"a":[1,{"b":null}]},"icons_path":""})");
  EXPECT_EQ(unknown.icons_path, "");
  EXPECT_EQ(serde::to_json(unknown).find("extra"), std::string::npos);
}

TEST(ConfigSerdeTest, WindowConsoleAndFilterForms) {
  // Defaults that are not zero show here: rows_limit is 1000 and font_size 14. A negative
  // rows_limit is accepted as it stands, but 14.0 is refused because of its decimal point.
  check_text<ConsoleSettings>({
      {"[true]",
       R"({"show_console_after_game_launching":true,"close_console_after_game_exiting":false,"show_console_after_game_crashing":false,"rows_limit":1000,"font":null,"font_size":14})"},
      {R"({"rows_limit":-5,"font":""})",
       R"({"show_console_after_game_launching":false,"close_console_after_game_exiting":false,"show_console_after_game_crashing":false,"rows_limit":-5,"font":"","font_size":14})"},
      {R"({"rows_limit":14.0})",
       "error: invalid type: floating point `14.0`, expected i32 at line 1 column 18"},
      {R"({"rows_limit":2147483648})",
       "error: invalid value: integer `2147483648`, expected i32 at line 1 column 24"},
  });
  // position may be left out and is then 0,0, but once given it must be complete: {} lacks x,
  // {"x":5} lacks y, and [5] is one element short of two. Negative coordinates are accepted.
  check_text<LauncherWindowSize>({
      {"{}", R"({"height":700,"width":1100,"position":{"x":0,"y":0},"is_maximized":false})"},
      {R"({"position":null})",
       "error: invalid type: null, expected struct WindowPosition at line 1 column 16"},
      {R"({"position":{}})", "error: missing field `x` at line 1 column 14"},
      {R"({"position":{"x":5}})", "error: missing field `y` at line 1 column 19"},
      {R"({"position":[5]})",
       "error: invalid length 1, expected struct WindowPosition with 2 elements at line 1 column "
       "15"},
      {R"({"position":[-5,7]})",
       R"({"height":700,"width":1100,"position":{"x":-5,"y":7},"is_maximized":false})"},
  });
  // An empty array leaves every filter at its default, which is on, so nothing is hidden until the
  // player chooses.
  check_text<PlayButtonFilters>({
      {"[]",
       R"({"installation_allow":true,"release_allow":true,"modification_allow":true,"snapshot_allow":true,"old_version_allow":true})"},
  });
}

TEST(ConfigSerdeTest, LauncherSettingsForms) {
  const auto cc = [](std::string_view text) { return serde::from_json<CommonConfiguration>(text); };
  const CommonConfiguration two = cc(R"(["en-US","hide"])");
  EXPECT_EQ(two.language, "en-US");
  EXPECT_EQ(two.after_launch_behavior, "hide");
  EXPECT_TRUE(two.show_discord);
  // Keys are matched by exact case, so "Language" is unknown and skipped, and the language stays
  // at its default.
  const CommonConfiguration odd = cc(R"({"Language":"de-DE","junk":[{"a":[]}],"main_media":""})");
  EXPECT_EQ(odd.language, "ru-RU");
  EXPECT_EQ(odd.main_media, "");
  // 0 and 65535 are the ends of the unsigned 16-bit range; reading keeps both unchanged and
  // doesn't turn 0 into the default.
  EXPECT_EQ(cc(R"({"parallel_downloads":0})").parallel_downloads, 0);
  EXPECT_EQ(cc(R"({"parallel_downloads":65535})").parallel_downloads, 65535);
  EXPECT_EQ(cc(R"({"console_settings":{}})").console_settings, ConsoleSettings{});

  // The record has 17 members, so the final 1 in the long array, at column 72, is the eighteenth
  // element and is refused. A skin has no default for its url, and the error is placed at the
  // brace that closes that skin.
  check_text<CommonConfiguration>({
      {R"({"language":"a","language":"b"})",
       "error: duplicate field `language` at line 1 column 26"},
      {R"({"language":null})", "error: invalid type: null, expected a string at line 1 column 16"},
      {R"({"skins":null})", "error: invalid type: null, expected a sequence at line 1 column 13"},
      {R"({"console_settings":null})",
       "error: invalid type: null, expected struct ConsoleSettings at line 1 column 24"},
      {R"({"parallel_downloads":65536})",
       "error: invalid value: integer `65536`, expected u16 at line 1 column 27"},
      {R"({"parallel_downloads":-1})",
       "error: invalid value: integer `-1`, expected u16 at line 1 column 24"},
      {R"({"parallel_downloads":8.5})",
       "error: invalid type: floating point `8.5`, expected u16 at line 1 column 25"},
      {R"({"skins":[{"username":"a"}]})", "error: missing field `url` at line 1 column 26"},
      {R"(["a","b",true,true,true,true,{},{},{},false,{},{},8,[],false,true,null,1])",
       "error: trailing characters at line 1 column 72"},
      {"true",
       "error: invalid type: boolean `true`, expected struct CommonConfiguration at line 1 column "
       "4"},
  });
  // The first 16 characters are enough, since language is the first member written: they show that
  // the later of the two equal keys won, where the text reader above reports a duplicate.
  EXPECT_EQ(
      round_trip_value<CommonConfiguration>(R"({"language":"a","language":"b"})").substr(0, 16),
      R"({"language":"b",)");
  // Writing and reading back gives the same record.
  CommonConfiguration config =
      cc(R"({"skins":[{"username":"u","url":"https://s"}],"main_media":"m.mp4"})");
  // Set two records deep, so the comparison also covers nested members that differ from their
  // defaults.
  config.network_settings.proxy_settings.password = "pw";
  EXPECT_EQ(cc(serde::to_json(config)), config);
}

}  // namespace
}  // namespace fernwick::settings
