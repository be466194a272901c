// The process plugin: restarting the launcher (after an update). Ending it is not granted.
#include "shell/plugins/launcher_plugins.h"

namespace fernwick::shell::plugins {

std::vector<Operation> process_operations(std::function<void()> restart) {
  return {
      {operation_name("process", "restart"),
       [restart = std::move(restart)](command::Call&, command::Resolver resolver) {
         // The page hears the answer before the launcher goes down.
         resolver.resolve(command::Answer::null());
         if (restart) restart();
       }},
  };
}

}  // namespace fernwick::shell::plugins
