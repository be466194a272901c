/*
 * Looks providers up by source text and checks that only the exact lowercase names are known and
 * that a repeated lookup gives the same object.
 */
#include "content/search/provider_for_source.h"

#include <gtest/gtest.h>

#include "content/providers/provider_error.h"

namespace fernwick::content::search {
namespace {

TEST(ProviderForSource, ExactSourceTextsOnly) {
  EXPECT_EQ(provider_for_source("modrinth").name(), "modrinth");
  EXPECT_EQ(provider_for_source("curseforge").name(), "curseforge");
  EXPECT_EQ(&provider_for_source("modrinth"), &provider_for_source("modrinth"));
  // Other case, a leading space and an empty text are refused alike, and the message repeats the
  // text unchanged.
  for (const std::string_view source : {"Modrinth", "CURSEFORGE", " modrinth", ""}) {
    try {
      provider_for_source(source);
      FAIL() << source;
    } catch (const providers::ProviderError& e) {
      EXPECT_EQ(std::string(e.what()), "Unknown source: " + std::string(source));
    }
  }
}

}  // namespace
}  // namespace fernwick::content::search
