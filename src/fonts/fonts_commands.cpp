/*
 * Offers the installed font list as a command. Scanning and loading fonts blocks, so the coroutine
 * passes that work to run_blocking and awaits the finished list, opening a new collection for each
 * call.
 */
#include "fonts/fonts_commands.h"

#include <vector>

#include "command/frame.h"
#include "core/runtime.h"
#include "fonts/font_info.h"
#include "fonts/fontconfig_collection.h"

namespace fernwick::fonts {
namespace {

namespace asio = boost::asio;

asio::awaitable<std::vector<FontInfo>> get_installed_font_families() {
  co_return co_await run_blocking("get_installed_font_families", [] {
    const auto fonts = open_system_fonts();
    return installed_font_families(*fonts);
  });
}

}  // namespace

command::CommandTable fonts_commands() {
  return {command::task_command("get_installed_font_families", &get_installed_font_families)};
}

}  // namespace fernwick::fonts
