/*
 * Binds two page commands to one coroutine body, which reads the operation's id and trips its
 * channel in the registry; the answer does not wait for the operation to stop.
 */
#include "cancellation/cancellation_commands.h"

#include <string>
#include <tuple>

#include "cancellation/cancellation_registry.h"
#include "command/frame.h"

namespace fernwick::cancellation {

struct CancelArgs {
  std::string id;
};

}  // namespace fernwick::cancellation

template <>
struct fernwick::serde::Record<fernwick::cancellation::CancelArgs> {
  static constexpr std::string_view name = "CancelArgs";
  static constexpr auto fields = std::tuple{field("id", &fernwick::cancellation::CancelArgs::id)};
};

namespace fernwick::cancellation {
namespace {

// Downloads and imports are cancelled alike, by their operation id.
boost::asio::awaitable<void> cancel(CancelArgs args) {
  // An id that is not registered is ignored, so a late cancel still answers null.
  cancel_operation(args.id);
  co_return;
}

}  // namespace

command::CommandTable cancellation_commands() {
  return {
      command::task_command("cancel_download", &cancel),
      command::task_command("cancel_import", &cancel),
  };
}

}  // namespace fernwick::cancellation
