#pragma once

#include <string>
#include <string_view>

namespace fernwick::game::session {

/// The label of the one console window.
inline constexpr std::string_view kConsoleWindowLabel = "console";

/// The console page of an installation: "console.html?name={}&id={}" with both values
/// percent-encoded, so a name with "&" or "#" cannot cut or extend the address.
std::string console_page_address(std::string_view installation_name,
                                 std::string_view installation_id);

/// The console window's title: "Консоль" and the installation name as it is.
std::string console_window_title(std::string_view installation_name);

}  // namespace fernwick::game::session
