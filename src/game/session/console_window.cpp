#include "game/session/console_window.h"

#include <fmt/format.h>

#include "util/text/percent.h"

namespace fernwick::game::session {

std::string console_page_address(std::string_view installation_name,
                                 std::string_view installation_id) {
  return fmt::format("console.html?name={}&id={}", util::text::url_encode(installation_name),
                     util::text::url_encode(installation_id));
}

std::string console_window_title(std::string_view installation_name) {
  return fmt::format("Консоль {}", installation_name);
}

}  // namespace fernwick::game::session
