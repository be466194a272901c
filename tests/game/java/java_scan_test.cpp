/*
 * Runs the scan for Java installations from end to end: folders and a java_home value give
 * candidates, each candidate is probed under a time limit, and the usable ones come back sorted.
 * One test lays out fake homes with known version texts and compares the whole list, others take
 * the sorting and the empty input alone, and the last scans the real machine. The scan is
 * asynchronous, so run_async drives it to its result before the checks.
 */
#include "game/java/java_scan.h"

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "fake_jdk.h"
#include "platform/system_info.h"
#include "serde/json.h"
#include "support/files.h"
#include "support/run_async.h"

namespace fernwick::game::java {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// JavaInstallation, outside the unnamed one; a failed comparison then prints JSON in place of raw
// bytes.
void PrintTo(const JavaInstallation& installation, std::ostream* out) {
  *out << serde::to_json(installation);
}

namespace {

namespace fs = std::filesystem;
using fernwick::test::run_async;
using test::FakeJava;
using test::write_fake_java;

// Scan results carry resolved paths, and the temporary folder may itself lie behind a link, so
// expected paths are resolved too. fs::canonical throws when the path does not exist.
std::string canonical_text(const fs::path& path) { return fs::canonical(path).string(); }

TEST(JavaScanTest, FakeJdksAreProbedFilteredAndSorted) {
  fernwick::test::TempFolder temp;
  const auto jvm = temp / "jvm";
  const auto opt = temp / "opt";
  const auto temurin = write_fake_java(jvm / "temurin-21", {.err = std::string(test::kTemurin21)});
  const auto corretto =
      write_fake_java(jvm / "corretto-21", {.err = std::string(test::kCorretto21)});
  const auto zulu = write_fake_java(jvm / "zulu-17", {.err = std::string(test::kZulu17)});
  const auto oracle = write_fake_java(opt / "oracle-8", {.err = std::string(test::kOracle8)});
  const auto oracle32 =
      write_fake_java(opt / "oracle-8-32", {.err = std::string(test::kOracle8Client32)});
  // Each of these contributes nothing.
  write_fake_java(opt / "hangs", {.err = std::string(test::kZulu17), .hangs = true});
  write_fake_java(opt / "exits-1", {.err = std::string(test::kTemurin21), .exit_code = 1});
  write_fake_java(opt / "not-executable",
                  {.err = std::string(test::kTemurin21), .executable = false});
  // The version text is a valid one but goes to standard output, which does not count as an
  // answer.
  write_fake_java(opt / "stdout-only", {.out = std::string(test::kTemurin21)});
  write_fake_java(opt / "no-version", {.err = "Error: no version here\n"});
  // A link to a home already listed resolves to the same path and is kept once.
  fs::create_directory_symlink(jvm / "temurin-21", temp / "current");

  DiscoverySources sources;
  sources.java_home = (temp / "current").string();
  sources.install_folders = {jvm, opt};

  const auto started = std::chrono::steady_clock::now();
  const auto found = run_async(scan_java_installations(
      sources, ProbeLimits{.time_limit = std::chrono::milliseconds(800), .concurrency = 3}));
  // Without the time limit the hanging probe alone would take a minute.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));

  // Major versions fall from 21 to 8 and equal ones go by path, so corretto-21 precedes
  // temurin-21. The list also shows that temurin, reached through jvm and through the java_home
  // link, appears once.
  const std::vector<JavaInstallation> expected = {
      {canonical_text(corretto), "21.0.1", 21, "x86_64", "Amazon Corretto", true},
      {canonical_text(temurin), "21.0.1", 21, "x86_64", "Eclipse Adoptium", true},
      {canonical_text(zulu), "17.0.9", 17, "x86_64", "Azul Zulu", true},
      // "oracle-8-32/" sorts before "oracle-8/": '-' comes before '/'.
      {canonical_text(oracle32), "1.8.0_202", 8, "x86", "Oracle", false},
      {canonical_text(oracle), "1.8.0_381", 8, "x86_64", "Oracle", true},
  };
  EXPECT_EQ(found, expected);
}

TEST(JavaScanTest, SortPutsHigherMajorVersionsFirstAndTiesByPath) {
  // "/a" comes last here and must end up first: it ties with "/z" at 21 and wins by path.
  std::vector<JavaInstallation> installations = {{.path = "/b", .major_version = 8},
                                                 {.path = "/z", .major_version = 21},
                                                 {.path = "/c", .major_version = 17},
                                                 {.path = "/a", .major_version = 21}};
  sort_java_installations(installations);
  std::vector<std::string> paths;
  for (const auto& i : installations) paths.push_back(i.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/a", "/z", "/c", "/b"}));
}

TEST(JavaScanTest, NoCandidatesGiveAnEmptyList) {
  EXPECT_TRUE(run_async(validate_java_candidates({}, {})).empty());
}

TEST(JavaScanTest, TheMachinesJdk17IsFoundWithItsArchitecture) {
  const auto found = run_async(scan_java_installations(DiscoverySources::from_system(), {}));
  const auto jdk17 =
      std::ranges::find_if(found, [](const JavaInstallation& i) { return i.major_version == 17; });
  // jdk17 is dereferenced below, so the test must leave here when there is none.
  if (jdk17 == found.end()) GTEST_SKIP() << "no Java 17 is installed on this machine";
  EXPECT_EQ(jdk17->arch, platform::architecture());
  EXPECT_TRUE(fs::path(jdk17->path).is_absolute());
  EXPECT_NE(jdk17->vendor, "Unknown");
  // Checks only that major versions never rise; neighbours with equal versions pass in either path
  // order.
  EXPECT_TRUE(std::ranges::is_sorted(
      found, [](const auto& a, const auto& b) { return a.major_version > b.major_version; }));
}

}  // namespace
}  // namespace fernwick::game::java
