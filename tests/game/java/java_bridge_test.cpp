// The Java and host commands of the built launcher, headless in a temporary home, reached
// through its page bridge. The launcher inherits this process's PATH and JAVA_HOME.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_jdk.h"
#include "support/files.h"
#include "support/launcher_process.h"

namespace fernwick::game::java {
namespace {

namespace fs = std::filesystem;

TEST(JavaBridgeTest, HostAndJavaCommandsAnswerInTheirLinuxForms) {
  fernwick::test::TempHome home;
  fernwick::test::TempFolder temp;
  const auto java =
      test::write_fake_java(temp / "temurin-21", {.err = std::string(test::kTemurin21)});
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (java.parent_path().string() + ":" + old_path).c_str(), 1);
  ::setenv("JAVA_HOME", (temp / "temurin-21").c_str(), 1);
  fernwick::test::LauncherProcess launcher;
  ::setenv("PATH", old_path.c_str(), 1);
  ::unsetenv("JAVA_HOME");
  const auto client = launcher.client();

  const auto scan = nlohmann::json::parse(client.call("scan_java_installations").body);
  ASSERT_TRUE(scan.is_array());
  ASSERT_FALSE(scan.empty());
  // The fake Java 21 comes before any Java 17 or older the machine has.
  bool found = false;
  for (const auto& entry : scan) {
    if (entry["path"] == fs::canonical(java).string()) {
      found = true;
      EXPECT_EQ(entry["vendor"], "Eclipse Adoptium");
      EXPECT_EQ(entry["major_version"], 21);
    }
    if (entry["major_version"] < 21) {
      EXPECT_TRUE(found) << entry.dump();
    }
  }
  EXPECT_TRUE(found) << scan.dump();

  const auto checked = client.call("check_java_path", R"({"path":")" + java.string() + R"("})");
  EXPECT_EQ(nlohmann::json::parse(checked.body), std::string(test::kTemurin21));
  EXPECT_EQ(client.call("check_java_path", R"({"path":"/nonexistent/java"})").body, "null");
  EXPECT_EQ(nlohmann::json::parse(client.call("get_common_java").body), java.string());

  const auto host = nlohmann::json::parse(client.call("get_host_info").body);
  ASSERT_TRUE(host.is_array());
  ASSERT_EQ(host.size(), 3u);
  EXPECT_FALSE(host[2].get<std::string>().empty());
  EXPECT_GT(nlohmann::json::parse(client.call("get_available_ram").body).get<std::uint64_t>(), 0u);

  EXPECT_EQ(client.call("open_game_path").body, "null");
  EXPECT_TRUE(fs::is_directory(home.path() / ".fernwick" / "installations"));
}

}  // namespace
}  // namespace fernwick::game::java
