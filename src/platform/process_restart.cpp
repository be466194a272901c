#include "platform/process_restart.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/own_environment.h"
#include "platform/platform_error.h"

namespace fernwick::platform {

void restart_process(const std::vector<std::string>& args) {
  // The program by the kernel's link to its image: the same file even when it was started
  // through a relative path from another folder.
  static constexpr const char* kSelf = "/proc/self/exe";
  std::vector<char*> argv;
  std::string program = kSelf;
  char resolved[4096];
  const ssize_t length = readlink(kSelf, resolved, sizeof(resolved) - 1);
  if (length > 0) program.assign(resolved, static_cast<std::size_t>(length));
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The new launcher sets what it sets for itself again; it must not take it for the user's.
  std::vector<std::string> environment = environment_for_children();
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  execve(kSelf, argv.data(), envp.data());
  throw PlatformError(fmt::format("Failed to restart {}: {}", program, std::strerror(errno)));
}

}  // namespace fernwick::platform
