/*
 * Checks which scripts of a page count as inline and how they shape its content security policy.
 * Script elements without a src are collected first, and the policy then names their digests
 * beside 'self'.
 */
#include "shell/page_security.h"

#include <gtest/gtest.h>

namespace fernwick::shell {
namespace {

TEST(PageSecurity, InlineScriptsAreThoseWithoutASource) {
  const std::string html =
      "<html><head><SCRIPT>one()</SCRIPT><script type=\"module\" src=\"./a.js\"></script>"
      "<script data-src=\"x\">\ntwo()\n</script></head><body>"
      "<img src=x onerror=\"three()\"></body></html>";
  // The upper-case tag counts, data-src is not taken for src, and an onerror handler is no script
  // element, so two texts remain.
  const auto scripts = inline_scripts(html);
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0], "one()");
  EXPECT_EQ(scripts[1], "\ntwo()\n");
}

TEST(PageSecurity, ThePolicyAllowsOwnScriptsAndTheInlineOnesByDigestOnly) {
  // The digest of the empty text is a published constant.
  EXPECT_EQ(script_digest(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  // An empty script element still adds its digest, while the onclick handler adds nothing.
  EXPECT_EQ(content_security_policy("<script></script><p onclick=\"x()\">"),
            "script-src 'self' 'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='; "
            "object-src 'none'; base-uri 'self'");
  EXPECT_EQ(content_security_policy("<p>no scripts</p>"),
            "script-src 'self'; object-src 'none'; base-uri 'self'");
}

}  // namespace
}  // namespace fernwick::shell
