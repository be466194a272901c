/*
 * Builds the address and title of an installation's console window and logs how opening it went.
 */
#include "game/session/console_window.h"

#include <fmt/format.h>

#include "core/log.h"
#include "util/text/percent.h"

namespace fernwick::game::session {

std::string console_page_address(std::string_view installation_name,
                                 std::string_view installation_id) {
  // Only the values are encoded, while the separators stay literal: the name "a&b" becomes "a%26b"
  // and remains a single parameter.
  return fmt::format("console.html?name={}&id={}", util::text::url_encode(installation_name),
                     util::text::url_encode(installation_id));
}

std::string console_window_title(std::string_view installation_name) {
  return fmt::format("Консоль {}", installation_name);
}

void log_console_window_opened(const std::optional<std::string>& failure) {
  if (failure) {
    log::logger("game").error("Failed to open console window: {}", *failure);
  } else {
    log::logger("game").info("Console window opened");
  }
}

}  // namespace fernwick::game::session
