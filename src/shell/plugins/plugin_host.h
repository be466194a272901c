#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "command/call.h"

namespace fernwick::shell::plugins {

/// The body of one shell operation: takes the call over and answers through the resolver, at
/// once or later from any thread.
using OperationBody = std::function<void(command::Call&, command::Resolver)>;

/// One shell operation under its full name ("plugin:window|close").
struct Operation {
  std::string name;
  OperationBody body;
};

/// The shell operations that have a body, looked up by exact name. Which of them the page may
/// call at all is the access list's to say, before a call gets here.
class PluginHost {
 public:
  PluginHost() = default;
  /// Throws fernwick::Error when a name is given twice.
  explicit PluginHost(std::vector<Operation> operations);

  /// Takes the call over and answers true when an operation has the call's name; false (call
  /// and resolver untouched) otherwise, and the caller answers "Command {} not found".
  bool invoke(command::Call& call, command::Resolver& resolver) const;

  /// The names with a body, in registration order.
  std::vector<std::string_view> names() const;

 private:
  std::vector<Operation> operations_;
};

/// The full name of an operation of `plugin`.
std::string operation_name(std::string_view plugin, std::string_view command);

/// Answers `body`'s result, or its failure's text when it throws (an argument that does not
/// read, a desktop that refuses).
void answer_with(command::Resolver& resolver, const std::function<command::Answer()>& body);

}  // namespace fernwick::shell::plugins
