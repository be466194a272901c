/*
 * Checks how form_urlencode escapes names and values, and where append_query puts them in a URL.
 */
#include "net/http/form_encoding.h"

#include <gtest/gtest.h>

namespace fernwick::net::http {
namespace {

// A space becomes +, and é becomes its two UTF-8 bytes, %C3%A9.
TEST(FormEncoding, EncodesPairsLikeHtmlForms) {
  EXPECT_EQ(form_urlencode({{"q", "a b&c"}, {"k=1", "*-._~/é"}}),
            "q=a+b%26c&k%3D1=*-._%7E%2F%C3%A9");
  EXPECT_EQ(form_urlencode({}), "");
  EXPECT_EQ(form_urlencode({{"", ""}}), "=");
}

TEST(FormEncoding, AppendsToTheQueryBeforeTheFragment) {
  const HeaderList pairs{{"q", "a b"}, {"n", "1"}};
  struct Case {
    std::string url;
    std::string expected;
  };
  // A separator is added only where one is needed: ?x=1 gains &, while a bare ? or a trailing & is
  // used as it stands.
  const Case cases[] = {
      {"http://h/p", "http://h/p?q=a+b&n=1"},
      {"http://h/p?x=1", "http://h/p?x=1&q=a+b&n=1"},
      {"http://h/p?", "http://h/p?q=a+b&n=1"},
      {"http://h/p?x=1&", "http://h/p?x=1&q=a+b&n=1"},
      {"http://h/p#frag", "http://h/p?q=a+b&n=1#frag"},
      {"http://h/p?x#frag", "http://h/p?x&q=a+b&n=1#frag"},
  };
  for (const auto& c : cases) EXPECT_EQ(append_query(c.url, pairs), c.expected) << c.url;
  EXPECT_EQ(append_query("http://h/p?x=1", {}), "http://h/p?x=1");
}

}  // namespace
}  // namespace fernwick::net::http
