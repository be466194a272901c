// The core "window" module: the operations of the pages' own title bars, on the calling window.
#include <utility>

#include "shell/plugins/launcher_plugins.h"
#include "shell/plugins/native_shell.h"

namespace fernwick::shell::plugins {

std::vector<Operation> window_operations(NativeShell& native) {
  // The table is read only while the list is built: each operation copies its WindowOperation,
  // while native is held by reference and has to outlive the list. A call to plugin:window|close
  // thus ends as kClose on the window in call.window.
  const std::pair<const char*, WindowOperation> table[] = {
      {"minimize", WindowOperation::kMinimize},
      {"maximize", WindowOperation::kMaximize},
      {"unmaximize", WindowOperation::kUnmaximize},
      {"internal_toggle_maximize", WindowOperation::kToggleMaximize},
      {"is_maximized", WindowOperation::kIsMaximized},
      {"close", WindowOperation::kClose},
      {"start_dragging", WindowOperation::kStartDragging},
      {"set_focus", WindowOperation::kSetFocus},
  };
  std::vector<Operation> operations;
  for (const auto& [command, operation] : table) {
    operations.push_back(
        {operation_name("window", command),
         [&native, operation](command::Call& call, command::Resolver resolver) {
           // The answer may come after this body has returned; the shared_ptr keeps the resolver
           // alive until then and makes the callback copyable for std::function.
           auto shared = std::make_shared<command::Resolver>(std::move(resolver));
           native.window_operation(call.window, operation,
                                   [shared](command::Answer answer) { shared->resolve(answer); });
         }});
  }
  return operations;
}

}  // namespace fernwick::shell::plugins
