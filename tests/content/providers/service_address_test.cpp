/*
 * Checks that only addresses with a scheme and a host are accepted, and that an id put into a path
 * can't add segments, a query or a fragment.
 */
#include "content/providers/service_address.h"

#include <gtest/gtest.h>

#include "content/providers/provider_error.h"

namespace fernwick::content::providers {
namespace {

std::string url_outcome(std::string text) {
  try {
    return absolute_url(std::move(text));
  } catch (const ProviderError& e) {
    return e.what();
  }
}

TEST(ServiceAddress, OnlyAbsoluteUrlsAreAsked) {
  EXPECT_EQ(url_outcome("https://api.modrinth.com/v2/search"),
            "https://api.modrinth.com/v2/search");
  EXPECT_EQ(url_outcome("/search"), "Invalid URL: relative URL without a base");
  EXPECT_EQ(url_outcome("api.modrinth.com/v2/search"), "Invalid URL: relative URL without a base");
  EXPECT_EQ(url_outcome("https:///v2/search"), "Invalid URL: empty host");
}

TEST(ServiceAddress, IdsStayOnePathSegment) {
  EXPECT_EQ(path_segment("AANobbMI"), "AANobbMI");
  // The dots can stay here, because with the slash escaped this is an ordinary name.
  EXPECT_EQ(path_segment("../search"), "..%2Fsearch");
  EXPECT_EQ(path_segment("a/b?c#d"), "a%2Fb%3Fc%23d");
  // A segment of only one or two dots would be resolved as a path step, so its dots are escaped.
  EXPECT_EQ(path_segment(".."), "%2E%2E");
  EXPECT_EQ(path_segment("."), "%2E");
  EXPECT_EQ(path_segment("1.2"), "1.2");
}

}  // namespace
}  // namespace fernwick::content::providers
