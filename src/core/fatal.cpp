#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/log.h"
#include "core/set_once.h"

namespace fernwick {

void fatal(std::string_view message) {
  log::logger("").error("{}", message);
  log::logger("").flush();
  // Also straight to stderr: the process may end before logging was set up.
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fernwick
