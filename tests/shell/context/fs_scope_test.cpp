/*
 * Checks which file paths the launcher's scope lets a page reach. Stored patterns begin with a
 * variable such as $APPDATA, which stands for a folder in BaseDirs; a path is checked against them
 * after its links are resolved, and a deny pattern outweighs an allow pattern. A successful check
 * yields the resolved path, a failed one the refusal text. The fixture puts the base folders under
 * a temporary home, so the link tests work on real files.
 */
#include "shell/context/fs_scope.h"

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/temp_home.h"

namespace fernwick::shell::context {
namespace {

namespace fs = std::filesystem;

class FsScopeTest : public test::TempHomeTest {
 protected:
  // The folders are worked out in the initializer list, so the temporary home has to be in place
  // once the base class is constructed; setting it in SetUp would be too late.
  FsScopeTest() : dirs_(app_base_dirs("com.marrowby.fernwick")) {
    // The local data folder needs no entry of its own, as it is the same folder as the data one
    // here.
    for (const auto& folder : {dirs_.config, dirs_.data, dirs_.cache, dirs_.log}) {
      fs::create_directories(folder);
    }
  }

  bool allowed(const std::string& path) const {
    return scope_.check(path, dirs_).has_value();
  }

  BaseDirs dirs_;
  FsScope scope_ = FsScope::launcher();
};

TEST_F(FsScopeTest, HoldsTheSixteenAllowValuesAndTheDenyValueInStoredOrder) {
  ASSERT_EQ(scope_.allow().size(), 16u);
  ASSERT_EQ(scope_.deny().size(), 1u);
  const char* expected[] = {"$APPCONFIG",        "$APPDATA",      "$APPLOCALDATA",
                            "$APPCACHE",         "$APPLOG",       "$APPCONFIG",
                            "$APPCONFIG/**",     "$APPDATA",      "$APPDATA/**",
                            "$APPLOCALDATA",     "$APPLOCALDATA/**", "$APPCACHE",
                            "$APPCACHE/**",      "$APPLOG",       "$APPLOG/**",
                            "$APPDATA/.fernwick/icons/*"};
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(scope_.allow()[i].pattern, expected[i]) << i;
    EXPECT_EQ(scope_.allow()[i].form,
              i == 15 ? ScopeValue::Form::kBareText : ScopeValue::Form::kObject);
  }
  EXPECT_EQ(scope_.deny()[0].pattern, "$APPLOCALDATA/EBWebView/**");
}

TEST_F(FsScopeTest, BaseFoldersAreTheXdgFoldersOfTheIdentifier) {
  EXPECT_EQ(dirs_.config, home() / ".config" / "com.marrowby.fernwick");
  EXPECT_EQ(dirs_.data, home() / ".local/share" / "com.marrowby.fernwick");
  EXPECT_EQ(dirs_.local_data, dirs_.data);
  EXPECT_EQ(dirs_.cache, home() / ".cache" / "com.marrowby.fernwick");
  EXPECT_EQ(dirs_.log, home() / ".local/state" / "com.marrowby.fernwick" / "logs");
}

TEST_F(FsScopeTest, AllowsTheFiveFoldersAndBelowButNotTheViewsDataOrAnythingElse) {
  struct Case {
    fs::path path;
    bool allowed;
  };
  const Case cases[] = {
      {dirs_.config, true},
      {dirs_.data / "a" / "b.json", true},
      {dirs_.cache / "new-file", true},  // writing a file into the cache folder
      {dirs_.log / "x.log", true},
      {dirs_.data / ".fernwick" / "icons" / "grass.png", true},
      {dirs_.data / ".fernwick" / "icons" / "sub" / "grass.png", true},
      {dirs_.local_data, true},
      {dirs_.local_data / "EBWebView", false},
      {dirs_.local_data / "EBWebView" / "localstorage" / "x.sqlite3", false},
      {home() / ".fernwick" / "common.json", false},
      {home() / ".config", false},
      {"/etc/passwd", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(allowed(c.path.string()), c.allowed) << c.path;
  }
}

TEST_F(FsScopeTest, RefusesParentComponentsNulRelativePathsWithTheExactText) {
  // Joining paths with "/" does not normalize them, so the ".." really reaches the check.
  const std::string outside = (dirs_.data / ".." / "secret").string();
  EXPECT_EQ(scope_.check(outside, dirs_).error(), "forbidden path: " + outside);
  // ".." that would stay inside is refused all the same.
  EXPECT_FALSE(allowed((dirs_.data / "a" / ".." / "b").string()));
  // The length of 18 counts the leading NUL and the 17 characters after it; without it the literal
  // would end at the NUL and add nothing. The refusal text shows the NUL as "?".
  const std::string nul = (dirs_.data / "a").string() + std::string("\0/../../etc/passwd", 18);
  EXPECT_EQ(scope_.check(nul, dirs_).error(),
            "forbidden path: " + (dirs_.data / "a").string() + "?/../../etc/passwd");
  EXPECT_FALSE(allowed("relative/file"));
  EXPECT_FALSE(allowed(""));
}

TEST_F(FsScopeTest, ALinkInsideAnAllowedFolderReachesNoFurtherThanItsTarget) {
  const fs::path outside = home() / "outside";
  test::write_file(outside / "secret.txt", "secret");
  fs::create_directory_symlink(outside, dirs_.data / "link");
  fs::create_symlink(outside / "secret.txt", dirs_.cache / "file-link");
  EXPECT_FALSE(allowed((dirs_.data / "link" / "secret.txt").string()));
  // The file does not exist, yet the link above it must still be followed, or a page could create
  // new files outside the allowed folders.
  EXPECT_FALSE(allowed((dirs_.data / "link" / "not-yet-written.txt").string()));
  EXPECT_FALSE(allowed((dirs_.cache / "file-link").string()));
  // A link that stays inside is followed to where it points.
  fs::create_directory_symlink(dirs_.cache, dirs_.data / "to-cache");
  // The result is the link's target, not the path as asked for. Only the cache folder goes through
  // canonical, which fails on a path that does not exist, as "x" does not.
  EXPECT_EQ(scope_.check((dirs_.data / "to-cache" / "x").string(), dirs_).value(),
            fs::canonical(dirs_.cache) / "x");
  // A link that leads into the view's data is denied.
  fs::create_directories(dirs_.local_data / "EBWebView");
  fs::create_directory_symlink(dirs_.local_data / "EBWebView", dirs_.cache / "view");
  EXPECT_FALSE(allowed((dirs_.cache / "view" / "cookies").string()));
}

// Patterns and paths come already split into components. A "*" needs exactly one component, so it
// fails on an empty path, while "**" accepts none or several: in the "a", "**", "*.png" case it
// takes "x" and "y".
TEST(GlobMatches, StarsStayInOneComponentAndDoubleStarsSpanAny) {
  using V = std::vector<std::string>;
  EXPECT_TRUE(glob_matches(V{"*"}, V{"a.png"}));
  EXPECT_FALSE(glob_matches(V{"*"}, V{"a", "b.png"}));
  EXPECT_FALSE(glob_matches(V{"*"}, V{}));
  EXPECT_TRUE(glob_matches(V{"**"}, V{}));
  EXPECT_TRUE(glob_matches(V{"**"}, V{"a", "b", "c"}));
  EXPECT_TRUE(glob_matches(V{"a", "**", "*.png"}, V{"a", "x", "y", "z.png"}));
  EXPECT_FALSE(glob_matches(V{"a", "**", "*.png"}, V{"a", "x", "z.jpg"}));
}

}  // namespace
}  // namespace fernwick::shell::context
