#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "command/call.h"

namespace fernwick::command {

/// One entry of a module's command table. Exactly one of the two handlers is set: `direct`
/// for the seven commands answered inside the dispatcher, `task` for every other one, which
/// runs as its own task. Modules build entries with task_command()/direct_command() from
/// typed bodies (command/frame.h) rather than by hand.
struct Command {
  std::string_view name;
  std::function<Answer(const Call&)> direct;
  std::function<boost::asio::awaitable<Answer>(Call)> task;
};

/// A module's commands, returned by one function of the module.
using CommandTable = std::vector<Command>;

}  // namespace fernwick::command
