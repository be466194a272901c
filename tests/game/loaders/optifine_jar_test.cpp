/*
 * Pins how an OptiFine jar is fetched, cached and cleared away. download_optifine_jar tries the
 * direct file, probes what arrived and turns to the download page if it is no jar;
 * ensure_optifine_jar does so only when the target is not already a valid jar. FakeOptifineSite
 * answers both fetches from its fields and notes their order. The last test covers the removal of
 * older jars from a mods folder.
 */
#include "game/loaders/optifine_jar.h"

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/log_capture.h"

namespace fernwick::game::loaders {
namespace {

namespace fs = std::filesystem;

// A "jar" here is any file that starts with the ZIP signature; the archive layer's probe is
// tested on its own.
struct FakeOptifineSite {
  // Written to the target as it stands, jar or not. The direct fetch returns no result, so only a
  // probe of the file can tell that it went wrong.
  std::string direct_answer;
  std::optional<std::string> page_answer;  ///< nothing: the page itself fails
  // Names of the fetches in the order they were made, which the tests compare as a whole.
  std::vector<std::string> calls;

  OptifineFetchers fetchers() {
    return OptifineFetchers{
        .direct =
            [this](const fs::path& target) {
              calls.emplace_back("direct");
              test::write_file(target, direct_answer);
            },
        .download_page = [this](const fs::path& target) -> std::expected<void, std::string> {
          // Noted before the failure check, so a page that fails still counts as tried.
          calls.emplace_back("page");
          if (!page_answer) return std::unexpected("HTTP 503");
          test::write_file(target, *page_answer);
          return {};
        },
        .is_valid_jar =
            [](const fs::path& path) {
              // With an error code, a missing file gives false instead of an exception, and the &&
              // keeps it from being read.
              std::error_code error;
              return fs::is_regular_file(path, error) &&
                     test::read_file(path).starts_with("PK\x03\x04");
            }};
  }
};

TEST(OptifineJar, TurnsToTheDownloadPageOnlyWhenTheDirectFileIsNoJar) {
  struct Case {
    std::string name;
    std::string direct;
    std::optional<std::string> page;
    std::vector<std::string> calls;
    bool succeeds;
  };
  for (const auto& c : {
           // The page answer here is no jar, so the case would also fail if the page were fetched
           // after a good direct file.
           Case{"direct jar",
                "PK\x03\x04"
                "jar",
                "unused",
                {"direct"},
                true},
           Case{"ad page then jar",
                "<html>ads</html>",
                "PK\x03\x04"
                "jar",
                {"direct", "page"},
                true},
           Case{"page gives html too", "<html>", "<html>", {"direct", "page"}, false},
           Case{"page fails", "<html>", std::nullopt, {"direct", "page"}, false},
       }) {
    test::TempFolder folder;
    FakeOptifineSite site{.direct_answer = c.direct, .page_answer = c.page, .calls = {}};
    test::LogCapture log;
    const fs::path target =
        folder / "libraries/optifine/OptiFine/1.20.1_HD_U_I6/OptiFine-1.20.1_HD_U_I6.jar";
    fs::create_directories(target.parent_path());
    auto result = download_optifine_jar(target, site.fetchers());
    EXPECT_EQ(site.calls, c.calls) << c.name;
    EXPECT_EQ(result.has_value(), c.succeeds) << c.name;
    // A page that fails and a page that gives HTML end in the same error, so the caller has one
    // message to handle for both.
    if (!c.succeeds) {
      EXPECT_EQ(result.error(), kOptifineNotAJar);
      EXPECT_FALSE(fs::exists(target))
          << c.name << ": a refused file must not pass for a cached jar";
    }
    // Two calls mean the fallback was taken, and the log must say so in its first record.
    if (c.calls.size() == 2) {
      ASSERT_FALSE(log.records().empty());
      EXPECT_EQ(log.records()[0].text,
                "OptiFine direct download returned invalid file, trying ad-page fallback...");
    }
  }
}

TEST(OptifineJar, ACachedJarIsUsedAsItIs) {
  test::TempFolder folder;
  // The direct answer differs from the cached text, so the file's content shows whether it was
  // fetched again. The page would fail if it were asked.
  FakeOptifineSite site{.direct_answer =
                            "PK\x03\x04"
                            "new",
                        .page_answer = std::nullopt,
                        .calls = {}};
  const fs::path target = folder / "OptiFine.jar";
  // The literal is split because a hex escape takes in all hex digits after it: written in one
  // piece, \x04 would run on into the "cac" of "cached".
  test::write_file(target,
                   "PK\x03\x04"
                   "cached");
  ASSERT_TRUE(ensure_optifine_jar(target, site.fetchers()));
  EXPECT_TRUE(site.calls.empty());
  EXPECT_EQ(test::read_file(target),
            "PK\x03\x04"
            "cached");

  // The file exists but lacks the signature, so existence alone must not count as cached. One
  // direct fetch replaces it.
  test::write_file(target, "truncated");
  ASSERT_TRUE(ensure_optifine_jar(target, site.fetchers()));
  EXPECT_EQ(site.calls, std::vector<std::string>{"direct"});
  EXPECT_EQ(test::read_file(target),
            "PK\x03\x04"
            "new");
}

TEST(RemoveStaleOptifineJars, KeepsTheChosenJarAndEverythingElse) {
  test::TempFolder mods;
  // Only the I5 jar is stale. The others differ in one point each: the chosen name itself, a
  // lower-case prefix, another extension, another mod.
  for (std::string_view name : {"Optifine-1.20.1_HD_U_I5.jar", "Optifine-1.20.1_HD_U_I6.jar",
                                "optifine-lower.jar", "Optifine-notes.txt", "sodium.jar"})
    test::write_file(mods / name, "x");
  test::LogCapture log;
  remove_stale_optifine_jars(mods.path(), "Optifine-1.20.1_HD_U_I6.jar");
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(mods.path()))
    left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"Optifine-1.20.1_HD_U_I6.jar", "optifine-lower.jar",
                                         "Optifine-notes.txt", "sodium.jar"}));
  ASSERT_EQ(log.records().size(), 1U);
  EXPECT_EQ(log.records()[0].text, "Removed stale OptiFine jar: Optifine-1.20.1_HD_U_I5.jar");

  // A mods folder that does not exist yet is no error, and the name of a jar to keep may be
  // absent.
  remove_stale_optifine_jars(mods / "missing", std::nullopt);
}

}  // namespace
}  // namespace fernwick::game::loaders
