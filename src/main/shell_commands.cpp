/*
 * Exposes small pieces of launcher state as named commands. The Record specialisations give the
 * field names under which BuildInfo and the argument structs are serialised, the handlers in the
 * unnamed namespace forward to the code that owns the state, and shell_commands() pairs them with
 * their command names. Queries run as direct commands; cancelling is a coroutine and is registered
 * as a task command.
 */
#include "main/shell_commands.h"

#include <optional>
#include <string>

#include "cancellation/cancellation_registry.h"
#include "main/build_info.h"
#include "main/command/frame.h"
#include "main/coop_link.h"
#include "main/events/main_window.h"
#include "main/install_support.h"
#include "startup_timing/startup_timing.h"

// A specialisation has to stand in a namespace that encloses the template, so it is written here
// at global scope, before the command table needs it. The key "buildTime" differs from the member
// build_time; renaming the key changes the serialised form.
template <>
struct fernwick::serde::Record<fernwick::app::BuildInfo> {
  static constexpr std::string_view name = "BuildInfo";
  static constexpr auto fields =
      std::tuple{field("commit", &fernwick::app::BuildInfo::commit),
                 field("dirty", &fernwick::app::BuildInfo::dirty),
                 field("buildTime", &fernwick::app::BuildInfo::build_time)};
};

namespace fernwick::app {

// Declared outside the unnamed namespace because the Record specialisation below has to name it
// from global scope.
struct CancelArgs {
  std::string id;
};

struct DevtoolsArgs {
  command::CallingWindow window;
};

}  // namespace fernwick::app

template <>
struct fernwick::serde::Record<fernwick::app::CancelArgs> {
  static constexpr std::string_view name = "CancelArgs";
  static constexpr auto fields = std::tuple{field("id", &fernwick::app::CancelArgs::id)};
};

template <>
struct fernwick::serde::Record<fernwick::app::DevtoolsArgs> {
  static constexpr std::string_view name = "DevtoolsArgs";
  static constexpr auto fields = std::tuple{field("window", &fernwick::app::DevtoolsArgs::window)};
};

namespace fernwick::app {
namespace {

namespace asio = boost::asio;

BuildInfo get_build_info() { return build_info(); }

std::string get_build_time() { return build_info().build_time; }

bool has_launcher_start() {
  // Relaxed order is enough to read the flag itself; a true result gives no ordering for other
  // data written before the flag was set.
  return events::LAUNCHER_START_EMITTED.load(std::memory_order_relaxed);
}

std::vector<startup_timing::StartupTimelineEntry> startup_timeline() {
  return startup_timing::build_startup_timeline();
}

std::optional<std::string> take_pending_deep_link() { return take_pending_coop_link(); }

// The program offers no developer tools; the window is read and released.
void open_devtools(DevtoolsArgs) {}

std::string updater_install_support() {
  return std::string(install_support_text(updater_install_support_status()));
}

// Downloads and imports are cancelled alike, by their operation id.
asio::awaitable<void> cancel_operation(CancelArgs args) {
  cancellation::cancel_operation(args.id);
  // Makes the function a coroutine, which its awaitable return type relies on; the cancel call
  // before it runs without suspending.
  co_return;
}

}  // namespace

command::CommandTable shell_commands() {
  using command::direct_command;
  using command::task_command;
  return {
      direct_command("get_build_info", &get_build_info),
      direct_command("get_build_time", &get_build_time),
      direct_command("has_launcher_start", &has_launcher_start),
      direct_command("open_devtools", &open_devtools),
      direct_command("startup_timeline", &startup_timeline),
      direct_command("take_pending_deep_link", &take_pending_deep_link),
      direct_command("updater_install_support", &updater_install_support),
      task_command("cancel_download", &cancel_operation),
      task_command("cancel_import", &cancel_operation),
  };
}

}  // namespace fernwick::app
