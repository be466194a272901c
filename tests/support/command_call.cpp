/*
 * Looks a command up by name in a table and runs its direct handler, or else blocks on its task;
 * the first entry with the name wins.
 */
#include "support/command_call.h"

#include <gtest/gtest.h>

namespace fernwick::test {

command::Answer call_command(const command::CommandTable& table, std::string_view name,
                             command::Payload payload, Runtime& runtime, std::string window) {
  for (const command::Command& entry : table) {
    if (entry.name != name) continue;
    command::Call call{std::string(name), std::move(payload), std::move(window)};
    if (entry.direct) return entry.direct(call);
    return runtime.block_on(entry.task(std::move(call)));
  }
  ADD_FAILURE() << "no command " << name;
  return command::Answer::null();
}

}  // namespace fernwick::test
