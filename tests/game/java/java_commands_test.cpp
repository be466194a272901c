// The Java and host commands through the command frame. open_game_path reads the process-wide
// settings, which load once per process: ctest runs every case in a process of its own.
#include "game/java/java_commands.h"
#include "game/java/java_installation.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/runtime.h"
#include "fake_jdk.h"
#include "platform/opener.h"
#include "platform/system_info.h"
#include "serde/json.h"
#include "support/command_call.h"
#include "support/files.h"
#include "support/temp_home.h"

namespace fernwick::game::java {
namespace {

namespace fs = std::filesystem;
using command::Answer;

/// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // Keeps the name as a pointer, so it must outlive the object; string literals do. The old value
  // is copied before setenv, which may invalidate what getenv returned.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  // A variable that was not set before is removed again, not left as an empty string.
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class JavaCommandsTest : public fernwick::test::TempHomeTest {
 protected:
  Answer call(std::string_view name, std::string payload = "{}") {
    return fernwick::test::call_command(java_commands(), name, std::move(payload), runtime_);
  }

  // The version text goes to standard error, where a real java prints it for -version.
  fs::path write_fake_java_for_commands() {
    return test::write_fake_java(temp_ / "zulu-17", {.err = std::string(test::kZulu17)});
  }

  fernwick::test::TempFolder temp_;
  Runtime runtime_{2};
};

TEST_F(JavaCommandsTest, CheckJavaPathAnswersTheVersionTextOrNull) {
  const auto java = write_fake_java_for_commands();
  const auto answer = call("check_java_path", R"({"path":")" + java.string() + R"("})");
  EXPECT_EQ(answer.kind, Answer::Kind::kJson);
  EXPECT_EQ(answer.body, serde::to_json(std::string(test::kZulu17)));

  // A path that is no runnable Java, here a folder, is an ordinary answer of null. Leaving the
  // path out, as below, is an error instead.
  EXPECT_EQ(call("check_java_path", R"({"path":")" + temp_.path().string() + R"("})").body, "null");
  const auto missing = call("check_java_path", "{}");
  EXPECT_EQ(missing.kind, Answer::Kind::kError);
  EXPECT_EQ(missing.body,
            "invalid args `path` for command `check_java_path`: command check_java_path missing "
            "required key path");
}

TEST_F(JavaCommandsTest, CommonJavaIsTheFirstOnThePath) {
  const auto java = write_fake_java_for_commands();
  {
    // The first folder does not exist and must be passed over. The inner block restores PATH
    // before the second value is set.
    ScopedEnv path("PATH", (temp_ / "empty").string() + ":" + java.parent_path().string());
    EXPECT_EQ(call("get_common_java").body, serde::to_json(java.string()));
  }
  ScopedEnv path("PATH", (temp_ / "empty").string());
  EXPECT_EQ(call("get_common_java").body, "null");
}

TEST_F(JavaCommandsTest, ScanFindsTheJavaHome) {
  const auto java = write_fake_java_for_commands();
  // The home is two levels above the executable: the parent of bin.
  ScopedEnv home("JAVA_HOME", java.parent_path().parent_path().string());
  const auto answer = call("scan_java_installations");
  ASSERT_EQ(answer.kind, Answer::Kind::kJson);
  // The scan reports the resolved path, so the expected one is resolved too. It is looked for
  // inside the answer because the machine may have other Java installations.
  const auto expected = serde::to_json(
      JavaInstallation{fs::canonical(java).string(), "17.0.9", 17, "x86_64", "Azul Zulu", true});
  EXPECT_NE(answer.body.find(expected), std::string::npos) << answer.body;
}

TEST_F(JavaCommandsTest, HostInfoAndMemory) {
  const auto info = serde::from_json<std::vector<std::string>>(call("get_host_info").body);
  // Guards the three index accesses that follow.
  ASSERT_EQ(info.size(), 3u);
  EXPECT_EQ(info[0], platform::os_name());
  EXPECT_EQ(info[1], platform::os_version());
  EXPECT_EQ(info[2], platform::architecture());
  // The answer is in whole MiB, rounded down by the integer division.
  EXPECT_EQ(call("get_available_ram").body,
            std::to_string(platform::total_memory_bytes() / (1024 * 1024)));
}

TEST_F(JavaCommandsTest, OpenGamePathCreatesAndOpensTheInstallationsFolder) {
  platform::RecordingOpener opener;
  // The opener is a local object behind a global pointer. It is unset right after the call, before
  // an assertion can leave the test early and the pointer dangling.
  platform::set_opener(&opener);
  EXPECT_EQ(call("open_game_path").body, "null");
  platform::set_opener(nullptr);
  const auto folder = home() / ".fernwick" / "installations";
  EXPECT_TRUE(fs::is_directory(folder));
  ASSERT_EQ(opener.calls().size(), 1u);
  EXPECT_EQ(opener.calls()[0], (platform::RecordingOpener::Call{"open_path", folder.string()}));
}

TEST_F(JavaCommandsTest, OpenGamePathStillOpensWhenTheFolderCannotBeMade) {
  // A regular file cannot contain a folder, so creating "installations" below it is bound to fail.
  const auto blocker = home() / "blocker";
  fernwick::test::write_file(blocker, "a file where the folder's parent should be");
  // Has to be written before the command runs, since the settings are loaded once and then kept.
  fernwick::test::write_file(home() / ".fernwick" / "common.json",
                             R"({"minecraft_settings":{"default_installations_path":")" +
                                 (blocker / "installations").string() + R"("}})");
  platform::RecordingOpener opener;
  platform::set_opener(&opener);
  EXPECT_EQ(call("open_game_path").body, "null");
  platform::set_opener(nullptr);
  // The failed creation is not reported: the answer stays null and the opener still receives the
  // configured path.
  ASSERT_EQ(opener.calls().size(), 1u);
  EXPECT_EQ(opener.calls()[0].target, (blocker / "installations").string());
}

}  // namespace
}  // namespace fernwick::game::java
