/*
 * Checks two lookups against fake Java homes built in a temporary folder. The first runs one given
 * program and hands back its error stream only after an exit code of 0 and a Java version in the
 * text. The second walks a colon-separated PATH value and returns the first entry that holds an
 * executable java file.
 */
#include "game/java/java_host_queries.h"

#include <gtest/gtest.h>

#include "fake_jdk.h"
#include "support/files.h"

namespace fernwick::game::java {
namespace {

namespace fs = std::filesystem;
using test::FakeJava;
using test::write_fake_java;

TEST(JavaHostQueriesTest, CheckJavaPathAnswersTheErrorStreamOrNothing) {
  fernwick::test::TempFolder temp;
  const auto good = write_fake_java(temp / "good", {.err = std::string(test::kZulu17)});
  // The failing and locked homes carry the same text as the good one, so only the exit code or the
  // missing execute permission can explain their refusal.
  const auto failing =
      write_fake_java(temp / "failing", {.err = std::string(test::kZulu17), .exit_code = 1});
  const auto locked =
      write_fake_java(temp / "locked", {.err = std::string(test::kZulu17), .executable = false});
  // Programs that exit 0 but are no Java: silent (like /usr/bin/true), or chatty.
  const auto silent = write_fake_java(temp / "silent", {});
  const auto chatty = write_fake_java(temp / "chatty", {.err = "usage: tool [options]\n"});

  EXPECT_EQ(check_java_path(good.string()), std::string(test::kZulu17));  // untrimmed
  EXPECT_EQ(check_java_path(failing.string()), std::nullopt);
  EXPECT_EQ(check_java_path(locked.string()), std::nullopt);
  EXPECT_EQ(check_java_path(silent.string()), std::nullopt);
  EXPECT_EQ(check_java_path(chatty.string()), std::nullopt);
  EXPECT_EQ(check_java_path("/usr/bin/true"), std::nullopt);
  EXPECT_EQ(check_java_path((temp / "good").string()), std::nullopt);  // a folder
  EXPECT_EQ(check_java_path((temp / "missing").string()), std::nullopt);
}

TEST(JavaHostQueriesTest, CommonJavaIsTheFirstExecutableJavaOnThePath) {
  fernwick::test::TempFolder temp;
  write_fake_java(temp / "locked", {.executable = false});
  const auto first = write_fake_java(temp / "first", FakeJava{});
  write_fake_java(temp / "second", FakeJava{});
  fs::create_directories(temp / "dir" / "bin" / "java");

  // A folder named java, a file without execute permission and an empty entry (the "::") come
  // before first, so each must be passed over without ending the search; second shows that a later
  // match does not replace it.
  const std::string path_variable =
      (temp / "dir/bin").string() + ":" + (temp / "locked/bin").string() +
      "::" + (temp / "first/bin").string() + ":" + (temp / "second/bin").string();
  EXPECT_EQ(find_common_java(path_variable), first.string());
  EXPECT_EQ(find_common_java((temp / "locked/bin").string()), std::nullopt);
  EXPECT_EQ(find_common_java(""), std::nullopt);
}

}  // namespace
}  // namespace fernwick::game::java
