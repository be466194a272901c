#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"

namespace fernwick::test {

/// Gives the current process a fresh, empty home folder for as long as it lives: HOME and the
/// XDG folders (state, runtime, config, data, cache) point into a new temporary directory, which
/// is removed again, with the previous environment restored, on destruction.
///
/// The launcher derives every path of its own files from these variables, so a test that holds a
/// TempHome never reads or writes the real user's files. Not for use by two threads at once:
/// the environment is process-wide.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  /// The temporary home folder (the value of HOME).
  [[nodiscard]] const std::filesystem::path& path() const { return root_.path(); }
  /// XDG_STATE_HOME: where the log folder lives.
  [[nodiscard]] std::filesystem::path state_dir() const { return root_ / ".local" / "state"; }
  /// XDG_RUNTIME_DIR (mode 0700).
  [[nodiscard]] std::filesystem::path runtime_dir() const { return root_ / ".run"; }

 private:
  void set(const char* name, const std::string& value);

  TempFolder root_{"fernwick-home"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

/// A gtest fixture whose every test runs with its own TempHome.
class TempHomeTest : public ::testing::Test {
 protected:
  [[nodiscard]] const std::filesystem::path& home() const { return home_.path(); }

  TempHome home_;
};

/// A TempHomeTest for code that uses the process-wide settings, which load once per process:
/// only the first case of a process runs, the others skip (ctest runs every case in a process
/// of its own). Secrets go to the encrypted file store, never to the desktop's Secret Service.
class SettingsHomeTest : public TempHomeTest {
 protected:
  void SetUp() override;
  /// The data folder (~/.fernwick) and the default game folder (~/.minecraft).
  [[nodiscard]] std::filesystem::path data() const { return home() / ".fernwick"; }
  [[nodiscard]] std::filesystem::path game() const { return home() / ".minecraft"; }
};

}  // namespace fernwick::test
