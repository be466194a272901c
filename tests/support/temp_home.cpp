/*
 * Points HOME and the XDG variables at a fresh temporary folder and puts the old environment back
 * on destruction. Each change goes through one setter that saves the old value first, and the
 * destructor replays that list.
 */
#include "support/temp_home.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include <gtest/gtest.h>

namespace fernwick::test {

TempHome::TempHome() {
  std::filesystem::create_directories(state_dir());
  std::filesystem::create_directories(runtime_dir());
  std::filesystem::permissions(runtime_dir(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  set("HOME", path().string());
  set("XDG_STATE_HOME", state_dir().string());
  set("XDG_RUNTIME_DIR", runtime_dir().string());
  set("XDG_CONFIG_HOME", (root_ / ".config").string());
  set("XDG_DATA_HOME", (root_ / ".local" / "share").string());
  set("XDG_CACHE_HOME", (root_ / ".cache").string());
}

TempHome::~TempHome() {
  // Newest first: had a name been set twice, its oldest saved value would be written last and win.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    // An empty optional means the variable did not exist, which differs from an empty string.
    if (it->second) {
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      ::unsetenv(it->first.c_str());
    }
  }
}

void TempHome::set(const char* name, const std::string& value) {
  const char* previous = std::getenv(name);
  // Copied before setenv, which may invalidate the pointer from getenv.
  saved_.emplace_back(name, previous ? std::optional<std::string>(previous) : std::nullopt);
  if (::setenv(name, value.c_str(), 1) != 0) {
    throw std::system_error(errno, std::generic_category(), std::string("setenv ") + name);
  }
}

void SettingsHomeTest::SetUp() {
  static bool used = false;
  // Yields false on the first call in a process and true on later ones.
  if (std::exchange(used, true)) {
    GTEST_SKIP() << "needs a process of its own (the settings load once per process)";
  }
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace fernwick::test
