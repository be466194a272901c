/*
 * Keeps the shell operations in one list and hands a call to the one whose full name matches
 * exactly. Duplicates are refused at construction, so the lookup can stop at its first match
 * without hiding a second body.
 */
#include "shell/plugins/plugin_host.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/error.h"

namespace fernwick::shell::plugins {

PluginHost::PluginHost(std::vector<Operation> operations) : operations_(std::move(operations)) {
  for (std::size_t i = 0; i < operations_.size(); ++i) {
    for (std::size_t j = i + 1; j < operations_.size(); ++j) {
      if (operations_[i].name == operations_[j].name) {
        throw Error(fmt::format("The shell operation {} is registered twice", operations_[i].name));
      }
    }
  }
}

bool PluginHost::invoke(command::Call& call, command::Resolver& resolver) const {
  const auto found = std::ranges::find(operations_, call.name, &Operation::name);
  if (found == operations_.end()) return false;
  // The resolver is moved only after a match, so on false the caller can still answer with it;
  // after true it is moved from.
  found->body(call, std::move(resolver));
  return true;
}

std::vector<std::string_view> PluginHost::names() const {
  // The views point into the host's own strings and must not outlive it.
  std::vector<std::string_view> names;
  for (const auto& operation : operations_) names.push_back(operation.name);
  return names;
}

std::string operation_name(std::string_view plugin, std::string_view command) {
  return fmt::format("plugin:{}|{}", plugin, command);
}

void answer_with(command::Resolver& resolver, const std::function<command::Answer()>& body) {
  try {
    resolver.resolve(body());
  } catch (...) {
    resolver.resolve(command::answer_of_failure(std::current_exception()));
  }
}

}  // namespace fernwick::shell::plugins
