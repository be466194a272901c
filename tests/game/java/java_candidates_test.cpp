#include "game/java/java_candidates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fake_jdk.h"
#include "support/files.h"

namespace fernwick::game::java {
namespace {

namespace fs = std::filesystem;
using test::FakeJava;
using test::write_fake_java;

TEST(JavaCandidatesTest, SearchPathSplitsAtColonsAndDropsEmptyEntries) {
  EXPECT_THAT(search_path_folders("/a::/b/c:"), testing::ElementsAre("/a", "/b/c"));
  EXPECT_TRUE(search_path_folders("").empty());
}

TEST(JavaCandidatesTest, EverySourceContributesItsExecutablesInOrderOnce) {
  fernwick::test::TempFolder temp;
  const auto home = write_fake_java(temp / "home", FakeJava{});
  const auto on_path = write_fake_java(temp / "path-jdk", FakeJava{});
  const auto in_jvm = write_fake_java(temp / "jvm" / "jdk-21", FakeJava{});
  const auto in_opt = write_fake_java(temp / "opt" / "zulu", FakeJava{});
  const auto runtime = write_fake_java(
      temp / "runtime" / "java-runtime-gamma" / "linux" / "java-runtime-gamma", FakeJava{});
  // Dropped: a folder where bin/java is a directory, an entry of /opt that is no Java home, a
  // runtime that is one level too shallow, a PATH folder without java.
  fs::create_directories(temp / "jvm" / "broken" / "bin" / "java");
  fernwick::test::write_file(temp / "opt" / "notes.txt", "not a home");
  write_fake_java(temp / "runtime" / "jre-legacy" / "linux", FakeJava{});
  fs::create_directories(temp / "empty-bin");

  DiscoverySources sources;
  sources.java_home = (temp / "home").string();
  // The JAVA_HOME's bin again, written differently, counts once.
  sources.path_variable = (temp / "empty-bin").string() + ":" + (temp / "path-jdk/bin").string() +
                          "::" + (temp / "home" / "bin").string();
  sources.install_folders = {temp / "jvm", temp / "opt", temp / "missing"};
  sources.runtime_folders = {temp / "runtime"};

  EXPECT_THAT(discover_java_candidates(sources),
              testing::ElementsAre(home, on_path, in_jvm, in_opt, runtime));
}

TEST(JavaCandidatesTest, NothingAnywhereGivesNoCandidates) {
  fernwick::test::TempFolder temp;
  DiscoverySources sources;
  sources.install_folders = {temp / "nothing"};
  sources.runtime_folders = {temp / "nothing"};
  EXPECT_TRUE(discover_java_candidates(sources).empty());
}

}  // namespace
}  // namespace fernwick::game::java
