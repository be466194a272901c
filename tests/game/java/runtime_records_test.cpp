#include "game/java/runtime_records.h"

#include <gtest/gtest.h>

#include "serde/error.h"
#include "serde/json.h"
#include "support/files.h"
#include "support/shared_fixtures.h"

namespace fernwick::game::java {
namespace {

TEST(RuntimeRecordsTest, IndexKeepsPlatformsComponentsAndBuildOrder) {
  const auto index = decode_runtime_index(
      fernwick::test::read_file(FERNWICK_TEST_DATA "/data/runtime_index.json"));
  EXPECT_TRUE(index.at("gamecore").at("java-runtime-gamma").empty());
  EXPECT_TRUE(index.at("linux").at("minecraft-java-exe").empty());
  const auto& gamma = index.at("linux").at("java-runtime-gamma").at(0);
  EXPECT_EQ(gamma.version.name, "17.0.8");
  EXPECT_EQ(serde::to_json(gamma.version.released), "\"2023-08-01T08:00:00Z\"");
  EXPECT_EQ(gamma.manifest.size, 180);
  EXPECT_EQ(gamma.availability.group, 5);
  EXPECT_EQ(index.at("linux").at("jre-legacy").at(0).manifest.size, 2147483647);
}

TEST(RuntimeRecordsTest, ManifestEntriesKeepTheirDownloadsTypesAndLinks) {
  const auto manifest = decode_runtime_manifest(
      fernwick::test::read_file(FERNWICK_TEST_DATA "/data/runtime_manifest.json"));
  ASSERT_EQ(manifest.files.size(), 5u);
  const auto& java = manifest.files.at("bin/java");
  ASSERT_TRUE(java.downloads && java.downloads->lzma);
  EXPECT_EQ(java.downloads->raw.size, 4294967295u);
  EXPECT_EQ(java.executable, true);
  EXPECT_EQ(java.type, "file");
  const auto& lib = manifest.files.at("lib/libjsig.so");
  EXPECT_FALSE(lib.downloads->lzma);
  EXPECT_FALSE(lib.executable);
  EXPECT_FALSE(manifest.files.at("bin").downloads);
  EXPECT_FALSE(manifest.files.at("legal").downloads);
  EXPECT_EQ(manifest.files.at("lib/server/libjsig.so").target, "../libjsig.so");
}

TEST(RuntimeRecordsTest, AnyBrokenRuleFailsTheWholeDocument) {
  const std::string build_head =
      R"({"linux":{"c":[{"availability":{"group":1,"progress":1},"manifest":{"sha1":"x","size":)";
  const auto index_with = [&](const std::string& size, const std::string& released) {
    return build_head + size + R"(,"url":"u"},"version":{"name":"17","released":")" + released +
           R"("}}]}})";
  };
  EXPECT_NO_THROW(decode_runtime_index(index_with("1", "2024-01-01T00:00:00-05:00")));
  const std::string bad_indexes[] = {
      index_with("2147483648", "2024-01-01T00:00:00Z"),
      index_with("-2147483649", "2024-01-01T00:00:00Z"),
      index_with("1.5", "2024-01-01T00:00:00Z"),
      index_with("\"1\"", "2024-01-01T00:00:00Z"),
      index_with("1", "2024-01-01T00:00:00"),
      R"({"linux":{"c":[{"manifest":{"sha1":"x","size":1,"url":"u"},"version":{"name":"1","released":"2024-01-01T00:00:00Z"}}]}})",
  };
  for (const auto& text : bad_indexes) {
    EXPECT_THROW(decode_runtime_index(text), serde::Error) << text;
  }

  const auto manifest_with = [](const std::string& downloads) {
    return R"({"files":{"a":{"type":"file","downloads":)" + downloads + "}}}";
  };
  EXPECT_NO_THROW(decode_runtime_manifest(
      manifest_with(R"({"raw":{"sha1":"s","size":4294967295,"url":"u"}})")));
  const std::string bad_manifests[] = {
      manifest_with(R"({"raw":{"sha1":"s","size":4294967296,"url":"u"}})"),
      manifest_with(R"({"raw":{"sha1":"s","size":-1,"url":"u"}})"),
      manifest_with(R"({"lzma":{"sha1":"s","size":1,"url":"u"}})"),
      manifest_with(
          R"({"raw":{"sha1":"s","size":1,"url":"u"},"raw":{"sha1":"s","size":1,"url":"u"}})"),
      R"({"files":{"a":{"downloads":null}}})",
  };
  for (const auto& text : bad_manifests) {
    EXPECT_THROW(decode_runtime_manifest(text), serde::Error) << text;
  }
}

TEST(RuntimeRecordsTest, PublishedDocumentsDecode) {
  FW_REQUIRE_SHARED_FIXTURE(index_path, "mojang/java_runtime_all.json");
  const auto index = decode_runtime_index(fernwick::test::read_file(index_path));
  EXPECT_FALSE(index.at("linux").at("java-runtime-gamma").empty());

  FW_REQUIRE_SHARED_FIXTURE(manifest_path,
                            "mojang/java_runtime_manifest_jre-legacy_linux_1.8.0_202.json");
  const auto manifest = decode_runtime_manifest(fernwick::test::read_file(manifest_path));
  std::size_t links = 0;
  for (const auto& [path, file] : manifest.files) {
    if (file.type == "link") {
      ++links;
      EXPECT_TRUE(file.target) << path;
    }
    EXPECT_EQ(file.type == "file", file.downloads.has_value()) << path;
  }
  EXPECT_GT(links, 0u);
}

}  // namespace
}  // namespace fernwick::game::java
