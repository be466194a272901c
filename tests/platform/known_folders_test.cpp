/*
 * Checks which folders come out of HOME and XDG_STATE_HOME, and that a base folder is still found
 * when HOME is unset. The tests change the real process environment through a scoped guard and
 * then call the folder functions, so these have to see the values of the moment.
 */
#include "platform/known_folders.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace fernwick::platform {
namespace {

/// Sets or clears an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string before the change below, because setenv or unsetenv may invalidate the
    // pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  // Empty means the variable was unset before, which is restored differently from a variable set
  // to "".
  std::optional<std::string> old_;
};

TEST(KnownFoldersTest, FoldersFollowHomeAndStateHome) {
  struct Case {
    const char* home;
    const char* state_home;
    const char* data;
    const char* game;
    const char* logs;
  };
  const Case cases[] = {
      {"/tmp/u", nullptr, "/tmp/u/.fernwick", "/tmp/u/.minecraft",
       "/tmp/u/.local/state/Fernwick/logs"},
      {"/tmp/u", "/var/state", "/tmp/u/.fernwick", "/tmp/u/.minecraft", "/var/state/Fernwick/logs"},
      // A relative XDG_STATE_HOME is invalid and ignored.
      {"/tmp/u", "state", "/tmp/u/.fernwick", "/tmp/u/.minecraft",
       "/tmp/u/.local/state/Fernwick/logs"},
      {"/tmp/u", "", "/tmp/u/.fernwick", "/tmp/u/.minecraft", "/tmp/u/.local/state/Fernwick/logs"},
  };
  for (const auto& c : cases) {
    // Both guards end with each pass, so the next case starts from the original environment.
    ScopedEnv home("HOME", c.home);
    ScopedEnv state("XDG_STATE_HOME", c.state_home);
    EXPECT_EQ(data_dir(), c.data);
    EXPECT_EQ(default_game_dir(), c.game);
    EXPECT_EQ(log_dir(), c.logs) << (c.state_home ? c.state_home : "(unset)");
  }
}

TEST(KnownFoldersTest, WithoutHomeTheUserDatabaseOrTempFolderIsUsed) {
  ScopedEnv home("HOME", nullptr);
  const auto base = base_folder();
  EXPECT_TRUE(base.is_absolute()) << base;
  EXPECT_EQ(data_dir(), base / ".fernwick");
}

}  // namespace
}  // namespace fernwick::platform
