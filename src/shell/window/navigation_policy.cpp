/*
 * Judges an address by the page's origin and by how the navigation began; the tests of
 * navigation_verdict run in order, the first match decides, and an address that matches none is
 * refused.
 */
#include "shell/window/navigation_policy.h"

#include "shell/plugins/launcher_plugins.h"

namespace fernwick::shell::window {
namespace {

bool is_own_page(std::string_view url, std::string_view origin) {
  if (!url.starts_with(origin)) return false;
  // What follows the origin must end its port: with an origin ending in :4000, an address on port
  // 40001 leaves "1/" and is not the page's own.
  const std::string_view rest = url.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace

NavigationVerdict navigation_verdict(std::string_view url, std::string_view page_origin,
                                     NavigationKind kind) {
  if (kind == NavigationKind::kNewWindow && is_own_page(url, page_origin)) {
    return NavigationVerdict::kPageWindow;
  }
  if (kind != NavigationKind::kNewWindow &&
      (is_own_page(url, page_origin) || url == "about:blank" || url == "about:srcdoc")) {
    return NavigationVerdict::kLoad;
  }
  if (kind != NavigationKind::kOther && plugins::is_web_address(url) &&
      !is_own_page(url, page_origin)) {
    return NavigationVerdict::kOpenInBrowser;
  }
  return NavigationVerdict::kRefuse;
}

}  // namespace fernwick::shell::window
