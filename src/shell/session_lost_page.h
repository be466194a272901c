#pragma once

#include <string>
#include <string_view>

namespace fernwick::shell {

/// Whether a refused request is a browser opening a page of the bridge (not a call, the event
/// socket or a picture): such a request is answered with the session-lost page instead of JSON.
bool is_page_navigation(std::string_view method, std::string_view path);

/// The page a browser without a session gets (a lost tab, a used or an old link): it says how to
/// get a new link. No script, nothing from outside.
const std::string& session_lost_page();

/// The content-security policy of that page: nothing but its own inline style.
inline constexpr std::string_view kSessionLostPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'";

}  // namespace fernwick::shell
