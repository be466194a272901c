// The dialog plugin: the file-open dialog.
#include <memory>

#include "serde/json.h"
#include "shell/plugins/launcher_plugins.h"
#include "shell/plugins/native_shell.h"

namespace fernwick::shell::plugins {

std::vector<Operation> dialog_operations(NativeShell& native) {
  return {
      {operation_name("dialog", "open"),
       [&native](command::Call& call, command::Resolver resolver) {
         OpenDialogOptions options;
         try {
           const std::string& text = call.payload.data;
           // A call may come without arguments: an empty payload or the text null keeps the
           // defaults, one file, no folder, no filters. Other text has to parse, or the call fails
           // and no dialog opens.
           if (!text.empty() && text != "null") {
             options = serde::from_json<OpenDialogOptions>(text);
           }
         } catch (...) {
           resolver.resolve(command::answer_of_failure(std::current_exception()));
           return;
         }
         // Moved only after the options are read, since the catch above answers through the
         // resolver itself.
         auto shared = std::make_shared<command::Resolver>(std::move(resolver));
         native.open_file_dialog(call.window, std::move(options),
                                 [shared](command::Answer answer) { shared->resolve(answer); });
       }},
  };
}

}  // namespace fernwick::shell::plugins
