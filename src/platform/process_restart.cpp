#include "platform/process_restart.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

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
  execv(kSelf, argv.data());
  throw PlatformError(fmt::format("Failed to restart {}: {}", program, std::strerror(errno)));
}

}  // namespace fernwick::platform
