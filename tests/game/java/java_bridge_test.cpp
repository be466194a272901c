// The Java and host commands of the built launcher, headless in a temporary home, reached
// through its page bridge. The launcher inherits this process's PATH and JAVA_HOME.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fake_jdk.h"
#include "support/files.h"
#include "support/launcher_process.h"
#include "support/wait_until.h"

namespace fernwick::game::java {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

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

/// Whether the process `pid` is gone (or only waits, dead, for its parent to reap it).
bool process_gone(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  const auto state = text.rfind(')');
  return state == std::string::npos || text.substr(state + 2, 1) == "Z";
}

// A program given as the Java that is no real Java: whatever it pours out or leaves running, the
// probe keeps the launcher's memory in bounds and leaves none of its processes behind.
TEST(JavaBridgeTest, AProbedJavaThatFloodsOrLeavesAChildBehindIsStoppedWholly) {
  struct Row {
    const char* name;
    const char* body;  ///< what the stand-in does once its child runs
  };
  const Row rows[] = {
      {"pours 300 MB on its standard error", "head -c 314572800 /dev/zero | tr '\\0' x >&2\n"
                                              "exec sleep 600\n"},
      {"ends at once, its child keeps the streams", "cat \"$0.version\" >&2\nexit 0\n"},
  };
  fernwick::test::TempHome home;
  fernwick::test::TempFolder temp;
  fernwick::test::LauncherProcess launcher;
  const auto client = launcher.client();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path java = temp / "bin" / "java";
    fernwick::test::write_file(java.string() + ".version", std::string(test::kTemurin21));
    fernwick::test::write_file(
        java, std::string("#!/bin/sh\nsleep 600 &\necho $! > \"$0.child\"\n") + row.body);
    fs::permissions(java, fs::perms::owner_all);
    const auto peak_before = launcher.peak_memory_kib();

    const auto checked = client.call("check_java_path", R"({"path":")" + java.string() + R"("})");
    EXPECT_EQ(checked.body, "null");
    EXPECT_LT(launcher.peak_memory_kib(), peak_before + 64 * 1024);
    const int child = std::stoi(fernwick::test::read_file(java.string() + ".child"));
    EXPECT_TRUE(fernwick::test::wait_until([&] { return process_gone(child); }, 20s))
        << "the stand-in's child " << child << " outlived the probe";
    if (!process_gone(child)) ::kill(child, SIGKILL);
  }
}

}  // namespace
}  // namespace fernwick::game::java
