/*
 * Checks the reader that takes the version texts out of NeoForge's Maven metadata XML. It returns
 * either the list in document order or an error text. The tests separate a valid document without
 * versions, which gives an empty list, from a broken or foreign one, which gives an error.
 */
#include "game/versions/neoforge_metadata.h"

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/shared_fixtures.h"

namespace fernwick::game::versions {
namespace {

using Versions = std::vector<std::string>;

TEST(NeoforgeMetadata, EveryVersionElementTrimmedInDocumentOrder) {
  EXPECT_EQ(parse_neoforge_maven_versions(
                test::read_file(FERNWICK_TEST_DATA "/data/neoforge-maven-metadata.xml")),
            (Versions{"21.1.1", "20.4.237", "21.0.0-beta", "21.1.1", "26.1.0.1-beta"}));
  EXPECT_EQ(
      parse_neoforge_maven_versions("<metadata><versioning><versions/></versioning></metadata>"),
      Versions{});
}

TEST(NeoforgeMetadata, MalformedDocumentIsAnError) {
  const auto unterminated = parse_neoforge_maven_versions(
      "<metadata><versioning><versions><version> 21.1.1 "
      "</version><version></version><version>21.1.2");
  ASSERT_FALSE(unterminated.has_value());
  // The text is 93 characters long and ends inside an open version element, so offset 92, counted
  // from 0, is its last character. The complete versions before it are not returned as a partial
  // list.
  EXPECT_EQ(unterminated.error(), "Start-end tags mismatch at offset 92");
  EXPECT_FALSE(parse_neoforge_maven_versions("not xml <").has_value());
  // Well-formed, but not Maven metadata: a page in its place is no list of versions.
  for (const char* page : {"<html><body><p>Sign in</p></body></html>", "<version>1.0</version>",
                           "plain text", ""}) {
    const auto read = parse_neoforge_maven_versions(page);
    ASSERT_FALSE(read.has_value()) << page;
  }
}

TEST(NeoforgeMetadata, RealMetadataReads) {
  FW_REQUIRE_SHARED_FIXTURE(path, "loaders/neoforge/maven-metadata.xml");
  const auto versions = parse_neoforge_maven_versions(test::read_file(path));
  ASSERT_TRUE(versions.has_value());
  EXPECT_GT(versions->size(), 1000u);
  // This document starts with its oldest versions, so the first entry is not the newest.
  EXPECT_EQ(versions->front().substr(0, 5), "20.2.");
  EXPECT_NE(std::find(versions->begin(), versions->end(), "21.1.77"), versions->end());
}

}  // namespace
}  // namespace fernwick::game::versions
