// The core "event" module. Events reach the page over the bridge's event socket; a listener
// registered here only gets its number, which the page hands back to stop listening.
#include <atomic>
#include <memory>

#include "shell/plugins/launcher_plugins.h"

namespace fernwick::shell::plugins {

std::vector<Operation> event_operations() {
  auto next = std::make_shared<std::atomic<std::uint64_t>>(1);
  return {
      {operation_name("event", "listen"),
       [next](command::Call&, command::Resolver resolver) {
         resolver.resolve(command::Answer::json(std::to_string(next->fetch_add(1))));
       }},
      {operation_name("event", "unlisten"),
       [](command::Call&, command::Resolver resolver) {
         resolver.resolve(command::Answer::null());
       }},
  };
}

}  // namespace fernwick::shell::plugins
