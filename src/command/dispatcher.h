#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "command/command.h"

namespace fernwick::command {

/// Turns a call's name into work: a direct command answers before invoke() returns, a task
/// command starts as its own task on the command executor and answers when it ends. Knows
/// nothing of HTTP; the bridge hands it calls and resolvers.
class Dispatcher {
 public:
  /// Throws fernwick::Error when a command's name is outside the command vocabulary, is
  /// registered twice, or has the wrong kind (direct versus task) for its name.
  Dispatcher(boost::asio::any_io_executor task_executor, std::vector<Command> commands);

  /// Takes the call over and returns true when its name is registered (exact, case-sensitive);
  /// returns false and leaves call and resolver untouched otherwise, and the caller answers
  /// "Command {} not found".
  bool invoke(Call& call, Resolver& resolver) const;

  /// The registered command of this name, or nullptr. Allocation-free: names are bucketed by
  /// length and only the names of the same length are compared.
  const Command* find(std::string_view name) const;

  /// The registered names, in registration order.
  std::vector<std::string_view> names() const;

 private:
  static constexpr std::size_t kMaxNameLength = 40;

  boost::asio::any_io_executor task_executor_;
  std::vector<Command> commands_;
  std::array<std::vector<std::size_t>, kMaxNameLength + 1> by_length_;
};

}  // namespace fernwick::command
