/*
 * Covers the pure steps behind a component install: normalising a metadata document, taking the
 * path out of an address, judging a uid and turning the listed libraries into download jobs. They
 * work on parsed JSON and strings, so no server or folder is needed.
 */
#include "game/components/component_meta.h"

#include <gtest/gtest.h>

#include "serde/json.h"

namespace fernwick::game::components {
namespace {

// Serialising, parsing and serialising again sorts the keys, so the expected texts do not depend
// on the order in which normalising adds them.
std::string normalized(std::string_view text, std::string_view uid = "net.example") {
  auto document = serde::parse_value(text);
  normalize_component_meta(document, uid);
  return serde::to_json(serde::parse_value(serde::to_json(document)));  // keys in byte order
}

TEST(ComponentMetaTest, NormalisingAddsWhatAVersionFileNeedsAndDropsTheServiceKeys) {
  struct Case {
    const char* document;
    const char* normalized;
  };
  // In order: an empty document takes the id from the argument and the epoch for both times. A
  // string "uid" wins over the argument, and a missing "time" copies "releaseTime". Keys already
  // present stay even with odd types, such as id 5 or a null main class. A numeric "uid" is
  // dropped and the argument used. A document that is not an object is left alone.
  const Case cases[] = {
      {R"({})",
       R"({"id":"net.example","mainClass":"","releaseTime":"1970-01-01T00:00:00+00:00","time":"1970-01-01T00:00:00+00:00"})"},
      {R"({"uid":"org.lwjgl3","releaseTime":"2023-01-01T00:00:00+00:00","formatVersion":1,"order":-1,"requires":[],"volatile":true})",
       R"({"id":"org.lwjgl3","mainClass":"","releaseTime":"2023-01-01T00:00:00+00:00","time":"2023-01-01T00:00:00+00:00"})"},
      {R"({"id":5,"uid":7,"mainClass":null,"time":"t","releaseTime":3,"libraries":[]})",
       R"({"id":5,"libraries":[],"mainClass":null,"releaseTime":3,"time":"t"})"},
      {R"({"uid":7})",
       R"({"id":"net.example","mainClass":"","releaseTime":"1970-01-01T00:00:00+00:00","time":"1970-01-01T00:00:00+00:00"})"},
      {R"([1,2])", R"([1,2])"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalized(c.document), c.normalized) << c.document;
    // Normalising twice must change nothing more. The first pass removes "uid", so the second has
    // to respect the existing "id": org.lwjgl3 must not turn into net.example.
    EXPECT_EQ(normalized(normalized(c.document)), c.normalized) << c.document;
  }
}

TEST(ComponentMetaTest, UrlPathAfterHost) {
  EXPECT_EQ(url_path_after_host("https://maven.example/a/b.jar"), "a/b.jar");
  EXPECT_EQ(url_path_after_host("http://h/x"), "x");
  EXPECT_EQ(url_path_after_host("ftp://h/x"), std::nullopt);
  EXPECT_EQ(url_path_after_host("https://h"), std::nullopt);
  // A bare host and a lone slash both leave no file to name, so neither gives a path.
  EXPECT_EQ(url_path_after_host("https://h/"), std::nullopt);
}

TEST(ComponentMetaTest, UsableUids) {
  // Dots inside a name are harmless: "a..b" is an ordinary folder name, unlike "." and "..", which
  // are refused as whole names.
  for (const char* uid : {"net.minecraftforge", "org.lwjgl3", "a..b"})
    EXPECT_TRUE(is_usable_uid(uid)) << uid;
  for (const char* uid : {"", ".", "..", "a/b", "a\\b"}) EXPECT_FALSE(is_usable_uid(uid)) << uid;
}

TEST(ComponentMetaTest, LibraryJobsFromArtifactsOrMavenNames) {
  const auto document = serde::parse_value(R"({"libraries":[
    {"name":"a:b:1","downloads":{"artifact":{"url":"https://m.example/x/b-1.jar","path":"x/b-1.jar","sha1":"s","size":12}}},
    {"name":"a:c:1","downloads":{"artifact":{"url":"https://m.example/y/c-1.jar","size":-4}}},
    {"name":"a:d:1","downloads":{"artifact":{"url":"ftp://m.example/d.jar"}}},
    {"name":"a:e:1","downloads":{"artifact":{"path":"e.jar"}}},
    {"name":"a:f:1","downloads":{"artifact":{"url":"https://m.example/f","path":"../../f.jar"}}},
    {"name":"org.ow2.asm:asm:9.6","url":"https://maven.example//"},
    {"name":"org.lwjgl:lwjgl:3.3.1:natives-linux"},
    {"name":"only:two"},
    {"url":"https://nameless.example/"},
    "not a library"
  ]})");
  const auto jobs = component_library_jobs(document, "/g/libraries", "https://libraries.example/");
  // Ten entries give four jobs. Dropped are the ftp address, the artifact without an address, the
  // path that climbs out of the libraries folder, the two-part name, the entry without a name and
  // the plain string. One bad entry does not fail the others.
  ASSERT_EQ(jobs.size(), 4u);
  EXPECT_EQ(jobs[0].url, "https://m.example/x/b-1.jar");
  EXPECT_EQ(jobs[0].path, "/g/libraries/x/b-1.jar");
  EXPECT_EQ(jobs[0].sha1, "s");
  EXPECT_EQ(jobs[0].size, 12u);
  // Without a "path" the place comes from the address after its host.
  EXPECT_EQ(jobs[1].path, "/g/libraries/y/c-1.jar");
  // A negative size cannot be used and becomes 0 instead of wrapping round to a huge unsigned
  // number.
  EXPECT_EQ(jobs[1].size, 0u);
  // With no artifact the Maven name gives the path: the dots of the group turn into folders, and
  // the trailing slashes of the repository are removed first.
  EXPECT_EQ(jobs[2].url, "https://maven.example/org/ow2/asm/asm/9.6/asm-9.6.jar");
  EXPECT_EQ(jobs[2].path, "/g/libraries/org/ow2/asm/asm/9.6/asm-9.6.jar");
  EXPECT_EQ(jobs[2].sha1, "");
  // The fourth part of the name is a classifier and goes at the end of the file name. The entry
  // has no repository, so the default passed in above is used.
  EXPECT_EQ(jobs[3].url,
            "https://libraries.example/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar");
  EXPECT_TRUE(component_library_jobs(serde::parse_value(R"({"libraries":{}})"), "/g").empty());
}

}  // namespace
}  // namespace fernwick::game::components
