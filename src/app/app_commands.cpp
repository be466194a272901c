/*
 * Binds the commands of the process itself to the names they are called by. app_commands builds
 * the table, pairing each name with a small function that mostly forwards to the module doing the
 * work. Plain functions are registered through direct_command and the coroutine cancel through
 * task_command. Commands with arguments take a struct whose Record specialization names its
 * fields.
 */
#include "app/app_commands.h"

#include <optional>
#include <string>

#include "app/build_info.h"
#include "app/coop_link.h"
#include "app/install_support.h"
#include "cancellation/cancellation_registry.h"
#include "command/frame.h"
#include "command/main_window.h"
#include "startup_timing/startup_timing.h"

namespace fernwick::app {

struct DevtoolsArgs {
  command::CallingWindow window;
};

}  // namespace fernwick::app

template <>
struct fernwick::serde::Record<fernwick::app::DevtoolsArgs> {
  static constexpr std::string_view name = "DevtoolsArgs";
  static constexpr auto fields = std::tuple{field("window", &fernwick::app::DevtoolsArgs::window)};
};

namespace fernwick::app {

struct CancelArgs {
  std::string id;
};

}  // namespace fernwick::app

template <>
struct fernwick::serde::Record<fernwick::app::CancelArgs> {
  static constexpr std::string_view name = "CancelArgs";
  static constexpr auto fields = std::tuple{field("id", &fernwick::app::CancelArgs::id)};
};

namespace fernwick::app {
namespace {

// Returns a copy of the build constants, which build_info hands out by reference.
BuildInfo get_build_info() { return build_info(); }

std::string get_build_time() { return build_info().build_time; }

bool has_launcher_start() {
  // Relaxed order is enough as only the flag's own value is reported; seeing true does not make
  // other data written before it visible to this thread.
  return command::LAUNCHER_START_EMITTED.load(std::memory_order_relaxed);
}

std::optional<std::string> take_pending_deep_link() { return take_pending_coop_link(); }

// The program offers no developer tools; the window is read and released.
void open_devtools(DevtoolsArgs) {}

std::string updater_install_support() {
  return std::string(install_support_text(updater_install_support_status()));
}

// Downloads and imports are cancelled alike, by their operation id.
boost::asio::awaitable<void> cancel(CancelArgs args) {
  // The arguments are taken by value, so the id lives in the coroutine frame. An asio awaitable
  // starts lazily, so the cancellation happens when the command is awaited, not when cancel is
  // called.
  cancellation::cancel_operation(args.id);
  co_return;
}

}  // namespace

command::CommandTable app_commands() {
  using command::direct_command;
  using command::task_command;
  // Both cancel names lead to the same coroutine, so a new kind of operation that registers its id
  // can reuse it under another name.
  return {
      task_command("cancel_download", &cancel),
      task_command("cancel_import", &cancel),
      direct_command("get_build_info", &get_build_info),
      direct_command("get_build_time", &get_build_time),
      direct_command("has_launcher_start", &has_launcher_start),
      direct_command("open_devtools", &open_devtools),
      direct_command("startup_timeline", &startup_timing::build_startup_timeline),
      direct_command("take_pending_deep_link", &take_pending_deep_link),
      direct_command("updater_install_support", &updater_install_support),
  };
}

}  // namespace fernwick::app
