#include "game/java/runtime_selection.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "game/java/runtime_layout.h"
#include "net/http/sha1.h"

namespace fernwick::game::java {
namespace {

JavaRuntimeData build(std::string name) {
  JavaRuntimeData data;
  data.version.name = std::move(name);
  data.manifest.url = "https://example.invalid/" + data.version.name;
  return data;
}

TEST(RuntimeSelectionTest, MajorVersionOfBuildNames) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> major;
  };
  const Case cases[] = {{"17.0.8", 17},     {"8u202", 8}, {"1.8.0_51", 8},    {"21", 21},
                        {"16.0.1.9.1", 16}, {"1", 1},     {"", std::nullopt}, {"u8", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(runtime_major_version(c.name), c.major) << c.name;
}

TEST(RuntimeSelectionTest, HintChoosesTheFirstBuildOfItsMajorVersionOrNothing) {
  const std::vector<JavaRuntimeData> builds = {build("17.0.8"), build("8u202"), build("8u51"),
                                               build("21.0.3")};
  struct Case {
    const char* hint;
    std::optional<std::string> chosen;  // none: JavaRuntimeUnavailable
  };
  const Case cases[] = {
      {"", "17.0.8"},  // no hint: the first build
      {"8", "8u202"},  // "17.0.8" contains an 8 but is not Java 8
      {"17", "17.0.8"},      {"21", "21.0.3"},
      {"1", std::nullopt},   // a substring of "17.0.8", still not a match
      {"16", std::nullopt},  // never another Java than the one asked for
      {"17x", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto chosen = choose_runtime_build(builds, c.hint);
    if (c.chosen) {
      ASSERT_TRUE(chosen.has_value()) << c.hint;
      EXPECT_EQ(chosen->version.name, *c.chosen) << c.hint;
    } else {
      ASSERT_FALSE(chosen.has_value()) << c.hint;
      EXPECT_EQ(chosen.error().kind(), JavaRuntimeError::Kind::JavaRuntimeUnavailable);
      EXPECT_STREQ(chosen.error().what(), "No Java runtime is published for this platform");
    }
  }
  EXPECT_FALSE(choose_runtime_build({}, "").has_value());
}

TEST(RuntimeSelectionTest, BuildsOfAMissingPlatformOrComponentAreEmpty) {
  JavaRuntimeIndex index;
  index["linux"]["java-runtime-gamma"] = {build("17.0.8")};
  index["linux"]["jre-legacy"] = {};
  EXPECT_EQ(runtime_builds(index, runtime_platform_key(), "java-runtime-gamma").size(), 1u);
  EXPECT_TRUE(runtime_builds(index, "linux", "jre-legacy").empty());
  EXPECT_TRUE(runtime_builds(index, "linux", "java-runtime-delta").empty());
  EXPECT_TRUE(runtime_builds(index, "mac-os", "java-runtime-gamma").empty());
}

TEST(RuntimeSelectionTest, ManifestMustHaveThePublishedSizeAndDigest) {
  const std::string body = R"({"files":{}})";
  JavaManifest published{net::http::sha1_hex(body), static_cast<std::int32_t>(body.size()),
                         "https://example.invalid/m.json"};
  EXPECT_TRUE(check_manifest_document(body, published).has_value());
  // A service may publish its digests in capitals.
  JavaManifest capitals = published;
  std::ranges::transform(capitals.sha1, capitals.sha1.begin(),
                         [](char c) { return c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c; });
  ASSERT_NE(capitals.sha1, published.sha1);
  EXPECT_TRUE(check_manifest_document(body, capitals).has_value());

  const auto tampered = check_manifest_document(R"({"files":{"x":{}}})", published);
  ASSERT_FALSE(tampered.has_value());
  EXPECT_EQ(tampered.error().kind(), JavaRuntimeError::Kind::UnknownError);
  EXPECT_NE(std::string(tampered.error().what()).find("https://example.invalid/m.json"),
            std::string::npos);

  published.size += 1;
  EXPECT_FALSE(check_manifest_document(body, published).has_value());
}

TEST(RuntimeSelectionTest, RuntimeFilesLiveUnderTheGameFolder) {
  EXPECT_EQ(runtime_folder("/g", "jre-legacy"), "/g/runtime/jre-legacy");
  EXPECT_EQ(runtime_root("/g", "jre-legacy"), "/g/runtime/jre-legacy/linux/jre-legacy");
  EXPECT_EQ(runtime_java_path("/g", "jre-legacy"),
            "/g/runtime/jre-legacy/linux/jre-legacy/bin/java");
  EXPECT_EQ(runtime_java_path("/g", "jre-legacy", true),
            "/g/runtime/jre-legacy/linux/jre-legacy/bin/javac");
}

}  // namespace
}  // namespace fernwick::game::java
