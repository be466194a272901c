#pragma once

#include <string>
#include <string_view>

#include "command/command.h"
#include "core/runtime.h"

namespace fernwick::test {

/// Runs the command `name` of `table` with `payload` the way the dispatcher would, on
/// `runtime`, and answers what the page would receive. A name missing from the table fails the
/// test and answers null.
command::Answer call_command(const command::CommandTable& table, std::string_view name,
                             command::Payload payload, Runtime& runtime,
                             std::string window = "Fernwick");

/// The same with a JSON payload.
inline command::Answer call_command(const command::CommandTable& table, std::string_view name,
                                    std::string payload_json, Runtime& runtime) {
  return call_command(table, name, command::Payload::json(std::move(payload_json)), runtime);
}

}  // namespace fernwick::test
