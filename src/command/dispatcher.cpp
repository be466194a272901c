/*
 * Checks the command entries once and then routes calls by name. The constructor verifies each
 * entry and fills the length buckets that find() reads; the methods after it are const and change
 * neither. A direct handler runs on the caller's thread and answers before the return, while a
 * task is spawned on the executor and the resolver travels in its completion handler.
 */
#include "command/dispatcher.h"

#include <utility>

#include <fmt/format.h>
#include <boost/asio/co_spawn.hpp>

#include "command/command_names.h"
#include "core/error.h"

namespace fernwick::command {
namespace {

void check_entry(const Command& command) {
  if (!is_command_name(command.name)) {
    throw Error(fmt::format("`{}` is not a command name", command.name));
  }
  const bool direct = is_direct_command(command.name);
  // The conditional binds more loosely than ||, so each branch requires its own handler to be set
  // and the other to be empty.
  if (direct ? !command.direct || command.task : !command.task || command.direct) {
    throw Error(fmt::format("command `{}` must be registered as a {} command", command.name,
                            direct ? "direct" : "task"));
  }
}

}  // namespace

Dispatcher::Dispatcher(boost::asio::any_io_executor task_executor, std::vector<Command> commands)
    : task_executor_(std::move(task_executor)), commands_(std::move(commands)) {
  for (std::size_t i = 0; i < commands_.size(); ++i) {
    check_entry(commands_[i]);
    // Entry i joins its bucket only below, so a match here is an earlier entry.
    if (find(commands_[i].name) != nullptr) {
      throw Error(fmt::format("command `{}` is registered twice", commands_[i].name));
    }
    // Indexing relies on vocabulary names fitting kMaxNameLength; the longest,
    // open_installation_resourcepacks_dir, has 35 characters of the 40.
    by_length_[commands_[i].name.size()].push_back(i);
  }
}

const Command* Dispatcher::find(std::string_view name) const {
  if (name.size() > kMaxNameLength) return nullptr;
  for (const std::size_t index : by_length_[name.size()]) {
    if (commands_[index].name == name) return &commands_[index];
  }
  return nullptr;
}

bool Dispatcher::invoke(Call& call, Resolver& resolver) const {
  const Command* command = find(call.name);
  if (command == nullptr) return false;
  if (command->direct) {
    Answer answer;
    try {
      answer = command->direct(call);
    } catch (...) {
      answer = answer_of_failure(std::current_exception());
    }
    resolver.resolve(std::move(answer));
    return true;
  }
  // Call and resolver are moved away here, so after a true return the caller can no longer answer
  // through them.
  boost::asio::co_spawn(
      task_executor_, command->task(std::move(call)),
      [resolver = std::move(resolver)](std::exception_ptr failure, Answer answer) mutable {
        resolver.resolve(failure ? answer_of_failure(failure) : std::move(answer));
      });
  return true;
}

std::vector<std::string_view> Dispatcher::names() const {
  std::vector<std::string_view> names;
  for (const auto& command : commands_) names.push_back(command.name);
  return names;
}

}  // namespace fernwick::command
