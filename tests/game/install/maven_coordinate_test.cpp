/*
 * Pins down how a colon-separated library name becomes a repository path: parse_library_name
 * splits or refuses it, and the path and URL builders work from the parts it returns.
 */
#include "game/install/maven_coordinate.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fernwick::game::install {
namespace {

struct NameCase {
  std::string name;
  std::optional<std::string> url;  ///< maven_artifact_url under "https://repo"; none: refused
};

TEST(MavenCoordinateTest, NamesBecomeRepositoryPaths) {
  // Dots turn into slashes in the group alone, so "a..b" gives "a//b" while 3.3.1 stays whole.
  // Splitting ends at the third colon: "a:b:c:d:e" has the classifier "d:e".
  const NameCase cases[] = {
      {"org.lwjgl:lwjgl:3.3.1", "https://repo/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar"},
      {"org.lwjgl:lwjgl:3.3.1:natives-linux",
       "https://repo/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar"},
      {"a:b:c:d:e", "https://repo/a/b/c/b-c-d:e.jar"},
      {"a:b:c:", "https://repo/a/b/c/b-c-.jar"},  // a final ":" gives an empty classifier
      {"a..b:c:1@zip", "https://repo/a//b/c/1@zip/c-1@zip.jar"},
      {":c:1", "https://repo//c/1/c-1.jar"},
      {"a:b", std::nullopt},
      {"ab", std::nullopt},
      {"", std::nullopt},
  };
  for (const NameCase& c : cases) {
    const auto coordinate = parse_library_name(c.name);
    // Stops the test on a mismatch, because the next check dereferences c.url whenever parsing
    // succeeded.
    ASSERT_EQ(coordinate.has_value(), c.url.has_value()) << c.name;
    if (coordinate) {
      EXPECT_EQ(maven_artifact_url(*coordinate, "https://repo"), *c.url) << c.name;
    }
  }
  const auto plain = parse_library_name("a:b:c");
  EXPECT_EQ(plain->classifier, std::nullopt);
  EXPECT_EQ(parse_library_name("a:b:c:")->classifier, std::optional<std::string>(""));
  // An empty base still gets the joining slash, which is all that separates this result from the
  // relative path.
  EXPECT_EQ(maven_artifact_url(*plain, ""), "/a/b/c/b-c.jar");
  EXPECT_EQ(maven_relative_path(*plain), "a/b/c/b-c.jar");
}

TEST(MavenCoordinateTest, RepositoryBasesLoseTheirTrailingSlashes) {
  EXPECT_EQ(join_repository_url("https://maven.example///", "a/b.jar"),
            "https://maven.example/a/b.jar");
  EXPECT_EQ(join_repository_url("https://maven.example", "a/b.jar"),
            "https://maven.example/a/b.jar");
}

}  // namespace
}  // namespace fernwick::game::install
