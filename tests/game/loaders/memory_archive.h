#pragma once

// An installer or OptiFine jar held as named entries in memory, for the installers' tests.

#include <filesystem>
#include <map>
#include <string>

#include "game/loaders/forge_installer.h"
#include "support/files.h"

namespace fernwick::game::loaders::test_support {

using Entries = std::map<std::string, std::string, std::less<>>;

/// Reads and extracts from `entries`, which must outlive the answer.
inline InstallerArchive memory_archive(const Entries& entries) {
  return InstallerArchive{
      .read = [&entries](
                  std::string_view name) -> std::expected<std::optional<std::string>, std::string> {
        auto found = entries.find(name);
        if (found == entries.end()) return std::nullopt;
        return found->second;
      },
      .extract = [&entries](std::string_view name, const std::filesystem::path& target)
          -> std::expected<bool, std::string> {
        auto found = entries.find(name);
        if (found == entries.end()) return false;
        test::write_file(target, found->second);
        return true;
      }};
}

}  // namespace fernwick::game::loaders::test_support
