/*
 * Tabulates what happens to an address the window is asked to go to, judged by the address, the
 * page's origin and how the request arose. The launcher's own pages load in place or become page
 * windows, web links leave for the browser, and the rest is refused.
 */
#include "shell/window/navigation_policy.h"

#include <gtest/gtest.h>

namespace fernwick::shell::window {
namespace {

constexpr std::string_view kOrigin = "http://127.0.0.1:4711";

TEST(NavigationPolicy, TheWindowStaysOnThePageAndWebLinksGoToTheBrowser) {
  using V = NavigationVerdict;
  using K = NavigationKind;
  struct Case {
    const char* url;
    K kind;
    V verdict;
  };
  // The same foreign web address gets different verdicts by kind: a clicked link or new window
  // opens in the browser, while a move without a click is refused.
  const Case cases[] = {
      {"http://127.0.0.1:4711/", K::kOther, V::kLoad},
      {"http://127.0.0.1:4711/console.html?name=a&id=b", K::kOther, V::kLoad},
      {"http://127.0.0.1:4711/#/settings", K::kLinkClicked, V::kLoad},
      {"about:blank", K::kOther, V::kLoad},
      {"https://example.org/news", K::kLinkClicked, V::kOpenInBrowser},
      {"http://example.org/", K::kNewWindow, V::kOpenInBrowser},
      // A script that moves the page elsewhere, another scheme, another port of loopback.
      {"https://example.org/", K::kOther, V::kRefuse},
      {"file:///etc/passwd", K::kLinkClicked, V::kRefuse},
      {"javascript:alert(1)", K::kLinkClicked, V::kRefuse},
      {"fernwick://join/abcdefghij", K::kLinkClicked, V::kRefuse},
      {"http://127.0.0.1:47110/", K::kOther, V::kRefuse},
      {"http://127.0.0.1:4711.evil.example/", K::kOther, V::kRefuse},
      {"data:text/html,<script>1</script>", K::kOther, V::kRefuse},
      // A page of the launcher's own in a new window: the launcher decides which it opens.
      {"http://127.0.0.1:4711/console.html?name=a&id=b", K::kNewWindow, V::kPageWindow},
      {"http://127.0.0.1:4711/index.html", K::kNewWindow, V::kPageWindow},
      {"http://127.0.0.1:4711.evil.example/console.html", K::kNewWindow, V::kOpenInBrowser},
      {"file:///console.html", K::kNewWindow, V::kRefuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(navigation_verdict(c.url, kOrigin, c.kind), c.verdict) << c.url;
  }
}

}  // namespace
}  // namespace fernwick::shell::window
