/*
 * These tests fix the JSON form of an installation and of the file that lists them. One record is
 * written down twice, once with the required keys alone and once complete, and the tests read,
 * change and write back these texts. Comparisons are made on exact text, so key order, explicit
 * nulls and error positions are all part of what is checked. The last test covers the list file,
 * where missing keys are filled from a default that is built only on demand.
 */
#include "installations/registry/installation.h"

#include <gtest/gtest.h>

#include "installations/registry/installation_configuration.h"
#include "serde/error.h"
#include "serde/json.h"

namespace fernwick::installations::registry {
namespace {

// The nested settings must be present but may be empty objects. Removing any key from this text
// would turn it into a refused record.
constexpr std::string_view kRequiredOnly =
    R"({"id":"a","name":"A","version":"1.21.4","version_type":"Release","java_settings":{},)"
    R"("window_settings":{},"other_settings":{},"played_time":0,"create_time":5,)"
    R"("last_launch_time":0})";

// The same record as it is written: optional values appear as null, counts as 0, and the keys
// stand in the order the writer uses.
constexpr std::string_view kWholeRecord =
    R"({"id":"a","name":"A","version":"1.21.4","version_type":"Release","banner":null,)"
    R"("icon":null,"modloader":null,"optifine":null,"java_settings":{"xms":null,"java_path":null,)"
    R"("java_args":null,"java_mode":null},"window_settings":{"fullscreen":null,)"
    R"("window_size":null,"open_with_start":null,"close_with_exit":null,"close_with_error":null},)"
    R"("other_settings":{"description":null,"server":null,"start_command":null,)"
    R"("wrapper_command":null,"stop_command":null},"game_directory":null,)"
    R"("launch_directory":null,"played_time":0,"create_time":5,"last_launch_time":0,)"
    R"("mods_count":0,"resource_packs_count":0,"shader_packs_count":0,"worlds_count":0,)"
    R"("favourite":false,"components":[],"linked_modpack":null})";

// Catches only `serde::Error`; an exception of another type escapes and fails the calling test.
std::string read_error(std::string_view json) {
  try {
    serde::from_json<Installation>(json);
  } catch (const serde::Error& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(InstallationRecord, RequiredKeysAloneReadAndWriteBackWhole) {
  const Installation inst = serde::from_json<Installation>(kRequiredOnly);
  EXPECT_EQ(inst.create_time, 5u);
  EXPECT_FALSE(inst.linked_modpack);
  EXPECT_EQ(serde::to_json(inst), kWholeRecord);
  EXPECT_EQ(serde::from_json<Installation>(kWholeRecord), inst);
}

TEST(InstallationRecord, NestedRecordsAndLargeTimesRoundTrip) {
  std::string json(kWholeRecord);
  // Changes the first match only. If the text is not found, `find` gives npos and
  // `std::string::replace` throws, so a renamed key cannot pass unnoticed.
  auto replace = [&](std::string_view from, std::string_view to) {
    json.replace(json.find(from), from.size(), to);
  };
  // This is 2^128 - 1, the largest value of the 128-bit type, which no 64-bit or floating-point
  // step could carry without loss.
  replace(R"("played_time":0)", R"("played_time":340282366920938463463374607431768211455)");
  replace(R"("icon":null)", R"("icon":{"value":"/i/tnt.png","type":"File"})");
  replace(R"("modloader":null)", R"("modloader":{"type":"NeoForge","version":null})");
  replace(R"("xms":null)", R"("xms":-512)");
  replace(R"("window_size":null)", R"("window_size":{"height":0,"width":0,"refresh_rate":0})");
  replace(R"("components":[])", R"("components":[{"uid":"u","version":null,"meta_url":null}])");
  replace(R"("linked_modpack":null)",
          R"("linked_modpack":{"source":"modrinth","project_id":"p","version_id":"",)"
          R"("name":"n","author":null,"icon_url":null,"website_url":null,"version_number":null})");
  const Installation inst = serde::from_json<Installation>(json);
  EXPECT_EQ(inst.played_time, ~serde::uint128{0});
  EXPECT_EQ(serde::to_json(inst), json);
}

TEST(InstallationRecord, RefusalsNameWhatIsWrong) {
  std::string no_java(kRequiredOnly);
  // 19 is the length of `"java_settings":{},` with its comma, so the rest stays valid JSON.
  no_java.replace(no_java.find(R"("java_settings":{},)"), 19, "");
  // Columns count from 1 and mark where the reader noticed the fault. A missing field is noticed
  // at the closing brace: the full text has 178 characters, less the 19 removed gives 159. A
  // duplicate is noticed at the end of the second key, column 14. `insert(1, ...)` puts the bad
  // key straight after the opening brace, so its column does not depend on the rest. An array is
  // read by position and needs all 23 elements.
  const struct {
    std::string json;
    std::string error;
  } cases[] = {
      {no_java, "missing field `java_settings` at line 1 column 159"},
      {R"({"id":"a","id":"b"})", "duplicate field `id` at line 1 column 14"},
      {std::string(kRequiredOnly).insert(1, R"("favourite":null,)"),
       "invalid type: null, expected a boolean at line 1 column 17"},
      {std::string(kRequiredOnly).insert(1, R"("icon":{"value":"v","type":"file"},)"),
       "unknown variant `file`, expected one of `Url`, `File`, `Svg` at line 1 column 34"},
      {std::string(kRequiredOnly).insert(1, R"("java_settings":{"xms":4096.0},)"),
       "invalid type: floating point `4096.0`, expected i32 at line 1 column 30"},
      {R"(["a","A","1","R"])",
       "invalid length 4, expected struct Installation with 23 elements "
       "at line 1 column 17"},
      {"7", "invalid type: integer `7`, expected struct Installation at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.json), c.error) << c.json;
}

TEST(InstallationsFile, MissingKeysComeFromTheDefaultRecordOnlyThen) {
  int built = 0;
  // Counts its own calls, so the test can tell when the default was really needed.
  const auto make_default = [&] {
    ++built;
    InstallationConfiguration d;
    d.installations.push_back(serde::from_json<Installation>(kRequiredOnly));
    d.current_installation = "a";
    return d;
  };
  const auto only_list = read_installations_file(R"({"installations":[]})", make_default);
  EXPECT_TRUE(only_list.installations.empty());
  EXPECT_EQ(only_list.current_installation, "a");
  // Each missing key is filled on its own: the list comes from the default, while the "x" that was
  // given stays, although no installation has that id.
  const auto only_current =
      read_installations_file(R"({"current_installation":"x"})", make_default);
  EXPECT_EQ(only_current.installations.size(), 1u);
  EXPECT_EQ(only_current.current_installation, "x");
  EXPECT_EQ(built, 2);
  const auto whole =
      read_installations_file(R"({"installations":[],"current_installation":""})", make_default);
  // Both keys are present, so the default was not built a third time.
  EXPECT_EQ(built, 2);
  EXPECT_EQ(serde::to_json(whole), R"({"installations":[],"current_installation":""})");
  // A null is not treated as a missing key: it is refused instead of being filled from the
  // default.
  EXPECT_THROW(read_installations_file(R"({"current_installation":null})", make_default),
               serde::Error);
  // One bad record refuses the whole file; it is not skipped.
  EXPECT_THROW(read_installations_file(R"({"installations":[{}]})", make_default), serde::Error);
}

}  // namespace
}  // namespace fernwick::installations::registry
