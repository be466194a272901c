/*
 * Remembers which variables this process added for itself, so that the environment built for
 * children can leave them out. That list has no lock, and neither has the environment.
 */
#include "platform/own_environment.h"

#include <cstdlib>

extern char** environ;

namespace fernwick::platform {
namespace {

// Written before the first thread starts, read only after: thread creation orders the two.
std::vector<std::string>& own_names() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

void set_for_this_process(std::string_view name, std::string_view value) {
  const std::string key(name);
  // A variable that is present but empty also counts as set; it is not recorded, so children still
  // get it.
  if (std::getenv(key.c_str()) != nullptr) return;
  if (::setenv(key.c_str(), std::string(value).c_str(), 0) == 0) own_names().push_back(key);
}

std::optional<std::string> take_from_environment(std::string_view name) {
  const std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return std::nullopt;
  // Copied before unsetenv, after which the pointer from getenv may no longer be valid.
  std::string taken(value);
  ::unsetenv(key.c_str());
  return taken;
}

std::vector<std::string> environment_for_children() {
  std::vector<std::string> result;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // Without a '=' find gives npos, and the whole entry is taken as the name.
    const std::string_view name = text.substr(0, text.find('='));
    bool own = false;
    for (const std::string& added : own_names()) own = own || added == name;
    if (!own) result.emplace_back(text);
  }
  return result;
}

}  // namespace fernwick::platform
