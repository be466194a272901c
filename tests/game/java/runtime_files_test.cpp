#include "game/java/runtime_files.h"

#include <gtest/gtest.h>

#include "game/java/runtime_layout.h"
#include "support/files.h"

namespace fernwick::game::java {
namespace {

namespace fs = std::filesystem;

RuntimePlan sample_plan() {
  RuntimePlan plan;
  plan.directories = {"bin", "lib/server"};
  plan.files = {{.path = "bin/java", .executable = true}, {.path = "lib/libjsig.so"}};
  plan.links = {{"lib/server/libjsig.so", "../libjsig.so"}, {"bin/jjs", "java"}};
  return plan;
}

TEST(RuntimeFilesTest, DirectoriesFirstThenModesAndLinksOnceTheFilesAreThere) {
  fernwick::test::TempFolder temp;
  const auto root = temp / "root";
  const auto plan = sample_plan();
  ASSERT_TRUE(create_runtime_directories(root, plan).has_value());
  EXPECT_TRUE(fs::is_directory(root / "lib/server"));

  fernwick::test::write_file(root / "bin/java", "#!/bin/sh\n");
  fernwick::test::write_file(root / "lib/libjsig.so", "so");
  // A stale file where a link belongs is replaced; running twice changes nothing.
  fernwick::test::write_file(root / "bin/jjs", "stale");
  ASSERT_TRUE(finish_runtime_files(root, plan).has_value());
  ASSERT_TRUE(finish_runtime_files(root, plan).has_value());

  const auto exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  EXPECT_EQ(fs::status(root / "bin/java").permissions() & exec, exec);
  EXPECT_EQ(fs::status(root / "lib/libjsig.so").permissions() & exec, fs::perms::none);
  EXPECT_EQ(fs::read_symlink(root / "lib/server/libjsig.so"), "../libjsig.so");
  EXPECT_EQ(fernwick::test::read_file(root / "lib/server/libjsig.so"), "so");
  EXPECT_EQ(fs::read_symlink(root / "bin/jjs"), "java");
}

TEST(RuntimeFilesTest, ADirectoryWhereALinkBelongsIsAFailure) {
  fernwick::test::TempFolder temp;
  RuntimePlan plan;
  plan.links = {{"bin/jjs", "java"}};
  fs::create_directories(temp / "bin/jjs/inside");
  const auto finished = finish_runtime_files(temp.path(), plan);
  ASSERT_FALSE(finished.has_value());
  EXPECT_NE(finished.error().find("bin/jjs"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(temp / "bin/jjs/inside"));
}

// What an earlier run that stopped half-way (or anything else) left below the root: a folder of
// the runtime that is a link leading out, a link in a file's place, a link where the unpacked
// file is first written. Nothing is written or changed through any of them.
TEST(RuntimeFilesTest, LinksLeftBelowTheRootAreRemovedBeforeAnyFileIsWritten) {
  fernwick::test::TempFolder temp;
  const auto root = temp / "root";
  const auto outside = temp / "outside";
  fs::create_directories(root / "bin");
  fs::create_directories(outside / "lib" / "server");
  fernwick::test::write_file(outside / "java", "someone's program");
  fs::permissions(outside / "java", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directory_symlink("../outside/lib", root / "lib");
  fs::create_symlink(outside / "java", root / "bin/java");
  fs::create_symlink(outside / "java", root / "bin/java.unpacking");

  const auto plan = sample_plan();
  ASSERT_TRUE(create_runtime_directories(root, plan).has_value());
  for (const char* path : {"lib", "bin/java", "bin/java.unpacking"}) {
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(root / path))) << path;
  }
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(root / "lib/server")));

  fernwick::test::write_file(root / "bin/java", "#!/bin/sh\n");
  fernwick::test::write_file(root / "lib/libjsig.so", "so");
  ASSERT_TRUE(finish_runtime_files(root, plan).has_value());
  EXPECT_TRUE(fs::is_empty(outside / "lib" / "server"));
  EXPECT_EQ(fernwick::test::read_file(outside / "java"), "someone's program");
  EXPECT_EQ(fs::status(outside / "java").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

// Called with links that a plan would refuse: each is made while it still leads inside, but the
// later one turns the earlier into a way out. The finished tree decides, and nothing stays.
TEST(RuntimeFilesTest, ALinkThatLeadsOutOnceAllAreMadeFailsAndTakesTheLinksAway) {
  fernwick::test::TempFolder temp;
  const auto root = temp / "a/b/c/root";
  fs::create_directories(root);
  RuntimePlan plan;
  plan.links = {{"a", "z/z/z/../../.."}, {"z/z/z", "../.."}};
  const auto finished = finish_runtime_files(root, plan);
  ASSERT_FALSE(finished.has_value());
  EXPECT_EQ(finished.error(),
            "Failed to link " + (root / "a").string() + ": it leaves the runtime");
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "a")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "z/z/z")));
}

TEST(RuntimeFilesTest, MarkerSaysInstalledOnlyOnceWritten) {
  fernwick::test::TempFolder temp;
  fs::create_directories(runtime_root(temp.path(), "java-runtime-gamma"));
  EXPECT_FALSE(runtime_installed(temp.path(), "java-runtime-gamma"));
  ASSERT_TRUE(write_runtime_marker(temp.path(), "java-runtime-gamma", "abc").has_value());
  EXPECT_TRUE(runtime_installed(temp.path(), "java-runtime-gamma"));
  EXPECT_FALSE(runtime_installed(temp.path(), "jre-legacy"));
  EXPECT_EQ(fernwick::test::read_file(runtime_marker_path(temp.path(), "java-runtime-gamma")),
            "abc\n");
}

}  // namespace
}  // namespace fernwick::game::java
