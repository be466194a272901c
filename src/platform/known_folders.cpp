/*
 * Works out where the launcher's folders are from the environment, with the user database and then
 * the temporary folder as fallbacks. The other folders build on base_folder(), except where an
 * absolute XDG variable takes its place.
 */
#include "platform/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/app_configuration.h"

namespace fernwick::platform {
namespace {

// Unset, empty and relative values all give an empty path, which callers take as the sign to fall
// back.
std::filesystem::path absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

std::filesystem::path password_database_home() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it has no limit to suggest.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives 0 with `found` null, so both are checked. pw_dir points into
  // `buffer`; the returned path copies it.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return {};
  }
  return found->pw_dir;
}

}  // namespace

std::filesystem::path base_folder() {
  if (auto home = absolute_env("HOME"); !home.empty()) return home;
  if (auto home = password_database_home(); !home.empty()) return home;
  std::error_code ec;
  auto temp = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : temp;
}

std::filesystem::path data_dir() { return base_folder() / ".fernwick"; }

std::filesystem::path default_game_dir() { return base_folder() / ".minecraft"; }

std::filesystem::path log_dir() {
  auto state = absolute_env("XDG_STATE_HOME");
  if (state.empty()) state = base_folder() / ".local" / "state";
  return state / kAppConfiguration.identity.product_name / "logs";
}

std::filesystem::path session_runtime_dir() {
  const auto runtime = absolute_env("XDG_RUNTIME_DIR");
  return runtime.empty() ? data_dir() / "runtime"
                         : runtime / kAppConfiguration.identity.product_name;
}

}  // namespace fernwick::platform
