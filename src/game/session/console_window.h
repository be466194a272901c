#pragma once

#include <optional>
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

/// Logs how opening a new console window went: "Console window opened", or "Failed to open
/// console window: {failure}".
void log_console_window_opened(const std::optional<std::string>& failure);

}  // namespace fernwick::game::session
