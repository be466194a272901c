#pragma once

#include <string_view>

namespace fernwick::shell::window {

/// How a navigation asked for in a page is handled.
enum class NavigationVerdict {
  kLoad,           ///< a page of the launcher's own origin (or an empty frame): it loads
  kOpenInBrowser,  ///< a web link the user follows: it goes to the system's browser
  kPageWindow,     ///< a page of the launcher's own asked for in a new window: the launcher decides
  kRefuse,         ///< anything else: nothing happens, the window stays on its page
};

/// What starts a navigation.
enum class NavigationKind {
  kLinkClicked,  ///< a link followed in the page
  kNewWindow,    ///< a link or script asking for a new window
  kOther,        ///< a script, a form, a reload, a redirect
};

/// The verdict on `url` for a window that shows the page of `page_origin`
/// ("http://127.0.0.1:PORT"). The window never leaves the page: only the page's own addresses
/// load in it, web links (http and https) followed or opened in a new window go to the browser,
/// a new window of one of the page's own addresses is the launcher's to open (or not), and
/// every other navigation is refused.
NavigationVerdict navigation_verdict(std::string_view url, std::string_view page_origin,
                                     NavigationKind kind);

}  // namespace fernwick::shell::window
