/*
 * Gives import tests a throwaway home with an installation service and the dependencies of an
 * import service, both pointed at folders below it. The folders are handed over as lambdas that
 * ask for the home when called, and the dependencies point to the fixture's own installation
 * service, so what an import stores can be read back through a snapshot. Progress events are
 * appended under a mutex and read as a copy under the same mutex. service() builds from the
 * dependencies as they are at that moment, so a test replaces a callback before calling it.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/import_service.h"
#include "installations/registry/installation_service.h"
#include "support/temp_home.h"

namespace fernwick::import::test {

namespace fs = std::filesystem;

/// A temporary home with an installation service over ~/.fernwick/installations and
/// ~/.minecraft, an import service over it, and the progress events it sends.
class ImportHomeTest : public ::testing::Test {
 protected:
  ImportHomeTest() : installations_(context()) {
    installations_.load(installations::registry::InstallationConfiguration{});
    dependencies_.context.installations = &installations_;
    dependencies_.environment.latest_versions = [] {
      return std::optional(sources::LatestVersions{"1.21.4", "24w10a"});
    };
    // fs::equivalent compares the files themselves, so another spelling of the path counts too;
    // with ec a folder that does not exist gives false instead of throwing.
    dependencies_.environment.is_default_game_dir = [this](const fs::path& folder) {
      std::error_code ec;
      return fs::equivalent(folder, game(), ec);
    };
    dependencies_.default_game_dir = [this] { return game(); };
    dependencies_.progress = [this](const instance::ImportProgress& progress) {
      std::lock_guard lock(mutex_);
      progress_.push_back(progress);
    };
  }

  installations::registry::InstallationContext context() {
    installations::registry::InstallationContext c;
    c.installations_dir = [this] { return home() / ".fernwick" / "installations"; };
    c.default_game_dir = [this] { return game(); };
    c.icons_dir = [this] { return home() / ".fernwick" / "icons"; };
    return c;
  }

  const fs::path& home() const { return home_.path(); }
  fs::path game() const { return home() / ".minecraft"; }
  fs::path installations_dir() const { return home() / ".fernwick" / "installations"; }

  ImportService service() const { return ImportService(dependencies_); }

  std::vector<instance::ImportProgress> progress() {
    std::lock_guard lock(mutex_);
    return progress_;
  }

  std::vector<installations::registry::Installation> stored() {
    return installations_.snapshot()->installations;
  }

  /// Every entry below a folder, relative, sorted.
  static std::vector<std::string> tree(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // A missing folder sets ec at once, so the result is the same empty list as for an empty
    // folder.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      out.push_back(fs::relative(it->path(), folder).string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  static void write(const fs::path& path, const std::string& text = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  // Declared before installations_, because members are built in this order: the lambdas of
  // context() need a finished home, and the home must outlive the service.
  fernwick::test::TempHome home_;
  installations::registry::InstallationService installations_;
  ImportDependencies dependencies_;
  std::mutex mutex_;
  std::vector<instance::ImportProgress> progress_;
};

}  // namespace fernwick::import::test
