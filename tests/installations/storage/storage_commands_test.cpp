// The storage commands through the command frame, on the process-wide settings. Each test needs
// a fresh process (the settings are loaded once per process); ctest runs every test case in its
// own process.
#include "installations/storage/storage_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "installations/storage/storage_info.h"
#include "serde/json.h"
#include "support/command_call.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_home.h"

namespace fernwick::installations::storage {
namespace {
namespace fs = std::filesystem;

// Both call overloads end in the same command call on the fixture's runtime, so a test sees the
// answer that a caller of the named command would get. Folders come from the base fixture.
class StorageCommandsTest : public test::SettingsHomeTest {
 protected:
  command::Answer call(std::string_view name, command::Payload payload) {
    // The payload is taken by value and moved on, so a test can send a payload from a const table
    // and leave its row unchanged.
    return test::call_command(storage_commands(), name, std::move(payload), runtime_);
  }
  // Takes JSON text as the payload. Leaving it out sends an empty object, which suits commands
  // without arguments.
  command::Answer call(std::string_view name, std::string json = "{}") {
    return call(name, command::Payload::json(std::move(json)));
  }

  Runtime runtime_{2};
};

using Kind = command::Answer::Kind;

TEST_F(StorageCommandsTest, ClearCacheWithAWrongOptionsShapeDeletesNothing) {
  // This jar is the witness. Several of the refused payloads below ask for versions to be cleared,
  // so a command that acted on half-read options would delete it.
  test::write_file(game() / "versions" / "1.20" / "1.20.jar", "jar");
  // Each refusal starts with this text, so the table holds just the part that differs.
  const std::string prefix = "invalid args `options` for command `clear_cache`: ";
  // The array form is read by position and needs exactly four elements, so two are too few and
  // five are too many. The object form needs each field by name, and a string is not converted to
  // a boolean.
  const std::pair<command::Payload, std::string> cases[] = {
      {command::Payload::json("{}"), "command clear_cache missing required key options"},
      {command::Payload::bytes("x"),
       "command clear_cache expected a value for key options but the IPC call used a bytes "
       "payload"},
      {command::Payload::json(R"({"options":{"versions":true,"libraries":true}})"),
       "missing field `assets`"},
      {command::Payload::json(R"({"options":null})"),
       "invalid type: null, expected struct ClearCacheOptions"},
      {command::Payload::json(R"({"options":[true,false]})"),
       "invalid length 2, expected struct ClearCacheOptions with 4 elements"},
      {command::Payload::json(R"({"options":[true,false,false,true,true]})"),
       "invalid length 5, expected fewer elements in array"},
      {command::Payload::json(
           R"({"options":{"versions":"yes","assets":false,"libraries":false,"logs":false}})"),
       "invalid type: string \"yes\", expected a boolean"},
  };
  for (const auto& [payload, text] : cases) {
    const command::Answer answer = call("clear_cache", payload);
    EXPECT_EQ(answer.kind, Kind::kError);
    EXPECT_EQ(answer.body, prefix + text);
  }
  // Checked once after the whole loop: the jar survives only if none of the refused calls reached
  // the deletion.
  EXPECT_TRUE(fs::exists(game() / "versions" / "1.20" / "1.20.jar"));

  // The array form clears versions; logs is skipped while no installations are loaded.
  const test::LogCapture logs;
  // The unknown key beside options is ignored, unlike a wrong shape inside options, and the
  // command goes through.
  const command::Answer ok =
      call("clear_cache", R"({"options":[true,false,false,true],"extra":1})");
  EXPECT_EQ(ok.body, "null");
  std::vector<std::string> warnings;
  // Filtering by level and target keeps log records of other code out of the exact comparison
  // below.
  for (const auto& r : logs.records()) {
    if (r.level == "warning" && r.target == "Fernwick::config::common_storage") {
      warnings.push_back(r.text);
    }
  }
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "clear_cache: installations config not initialized; skipping log cleanup"}));
  // Clearing removes what is in the versions folder, and the folder itself must exist afterwards.
  // The assets folder was neither made by this test nor chosen in the options, so it must not
  // appear.
  EXPECT_TRUE(fs::is_directory(game() / "versions"));
  EXPECT_TRUE(fs::is_empty(game() / "versions"));
  EXPECT_FALSE(fs::exists(game() / "assets"));
}

TEST_F(StorageCommandsTest, FailedStorageTasksAnswerEmptyRecordsAndAreLogged) {
  test::write_file(game() / "versions" / "a.jar", "jar");
  // The source throws instead of answering, which makes each of the three commands fail inside its
  // blocking task.
  set_installations_source([]() -> std::optional<std::vector<InstallationFolders>> {
    throw std::runtime_error("installations lock unusable");
  });
  const test::LogCapture logs;
  // The failure does not reach the caller as an error. The answer is a full record of zeros, even
  // for versions_bytes, although a.jar holds three bytes, so nothing measured in part leaks into
  // it.
  EXPECT_EQ(call("get_storage_info").body,
            R"({"installations":[],"versions_bytes":0,"assets_bytes":0,"libraries_bytes":0,)"
            R"("logs_bytes":0,"icons_bytes":0,"available_bytes":0})");
  EXPECT_EQ(call("get_cache_info").body,
            R"({"versions_bytes":0,"assets_bytes":0,"libraries_bytes":0,"logs_bytes":0})");
  // The answer is the same "null" as after a successful clearing, so only the file and the log
  // tell the two apart.
  EXPECT_EQ(call("clear_cache", R"({"options":[true,true,true,true]})").body, "null");
  // All four groups were chosen, yet the jar is still there: the installations are asked for
  // before anything is deleted.
  EXPECT_TRUE(fs::exists(game() / "versions" / "a.jar"));

  std::vector<std::string> errors;
  for (const auto& r : logs.records()) {
    if (r.level == "error" && r.target == "Fernwick::config::common_storage") {
      errors.push_back(r.text);
    }
  }
  // One record per command, in the order of the calls, each with the command's name before the
  // text of the exception.
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "get_storage_info blocking task failed: installations lock unusable",
                        "get_cache_info blocking task failed: installations lock unusable",
                        "clear_cache blocking task failed: installations lock unusable"}));
}

TEST_F(StorageCommandsTest, StorageAndCacheFigures) {
  // The files have different sizes, so a figure that mixes up two folders does not match by
  // chance.
  test::write_file(game() / "versions" / "a.jar", std::string(10, 'v'));
  test::write_file(game() / "assets" / "objects" / "ab" / "abcd", std::string(20, 'a'));
  test::write_file(game() / "libraries" / "l.jar", std::string(30, 'l'));
  test::write_file(data() / "icons" / "i.png", std::string(5, 'i'));
  const fs::path inst = home() / "inst";
  test::write_file(inst / "mods" / "m.jar", std::string(7, 'm'));
  // A name with a leading dot must stay out of the list of mods checked below.
  test::write_file(inst / "mods" / ".hidden", "h");
  test::write_file(inst / "saves" / "World" / "level.dat", std::string(9, 'w'));
  test::write_file(inst / "logs" / "latest.log", std::string(4, 'g'));
  test::write_file(game() / "versions" / "1.20.1" / "1.20.1.jar", std::string(6, 'j'));
  // The lambda refers to inst and the fixture, so it may be called only while this test body runs.
  set_installations_source([&] {
    // Both installations share one folder and one game directory. They differ in the version:
    // 1.20.1 has a folder with a jar of six bytes, while "none" has no folder.
    return std::vector<InstallationFolders>{
        {"id-1", "One", serde::parse_value(R"({"type":"Url","value":"x"})"), "1.20.1", inst,
         game()},
        {"id-2", "Two", serde::Value(), "none", inst, game()}};
  });

  const StorageInfo info = serde::from_json<StorageInfo>(call("get_storage_info").body);
  // The whole versions folder counts, whether or not an installation uses the file: 10 bytes of
  // a.jar and 6 of 1.20.1.jar make 16.
  EXPECT_EQ(info.versions_bytes, 16u);
  EXPECT_EQ(info.assets_bytes, 20u);
  EXPECT_EQ(info.libraries_bytes, 30u);
  EXPECT_EQ(info.icons_bytes, 5u);
  // latest.log has 4 bytes and is reached through both installations, so the sum is 4 + 4 = 8.
  EXPECT_EQ(info.logs_bytes, 8u) << "a shared game directory counts once per installation";
  EXPECT_GT(info.available_bytes, 0u);
  ASSERT_EQ(info.installations.size(), 2u);
  EXPECT_EQ(info.installations[0].id, "id-1");
  // The icon is passed through as the JSON value it was given, with its keys in the same order.
  EXPECT_EQ(serde::to_json(info.installations[0].icon), R"({"type":"Url","value":"x"})");
  EXPECT_EQ(info.installations[0].version_bytes, 6u);
  EXPECT_EQ(info.installations[0].mods,
            (std::vector<StorageFileEntry>{{"m.jar", (inst / "mods" / "m.jar").string(), 7}}));
  EXPECT_EQ(info.installations[0].worlds, (std::vector<StorageWorldEntry>{{"World", 9}}));
  EXPECT_TRUE(info.installations[1].icon.is_null());
  // A version without a folder measures as zero and does not make the command fail.
  EXPECT_EQ(info.installations[1].version_bytes, 0u);

  // The cache figures agree with those of get_storage_info, since nothing was changed between the
  // two calls.
  EXPECT_EQ(call("get_cache_info").body,
            R"({"versions_bytes":16,"assets_bytes":20,"libraries_bytes":30,"logs_bytes":8})");
  // Only logs is chosen. Both installations name the same logs folder, so clearing must also cope
  // with meeting it twice.
  EXPECT_EQ(call("clear_cache",
                 R"({"options":{"versions":false,"assets":false,"libraries":false,"logs":true}})")
                .body,
            "null");
  EXPECT_TRUE(fs::is_empty(inst / "logs"));
  // A group that was not chosen keeps its files.
  EXPECT_TRUE(fs::exists(game() / "versions" / "a.jar"));
}

}  // namespace
}  // namespace fernwick::installations::storage
