/*
 * Declares the Modrinth implementation of the content-source interface. Its operations are
 * coroutines that start when they are awaited and take their arguments by value, so that each
 * coroutine frame owns them across suspensions.
 */
#pragma once

#include "content/providers/modification_provider.h"

namespace fernwick::content::providers::modrinth {

/// The Modrinth source. Stateless: its catalogue is the process-wide repository.
class ModrinthProvider final : public ModificationProvider {
 public:
  // The view refers to a string literal, so it stays valid for the whole process.
  [[nodiscard]] std::string_view name() const override { return "modrinth"; }
  boost::asio::awaitable<std::vector<ModificationCategory>> categories(
      std::string project_type) const override;
  boost::asio::awaitable<ModificationSearchPage> search(
      ModificationSearchRequest request) const override;
  boost::asio::awaitable<InstalledFile> install(InstallRequest request) const override;
  boost::asio::awaitable<InstalledFile> install_version(
      InstallVersionRequest request) const override;
  boost::asio::awaitable<std::optional<AvailableVersion>> versions(
      std::string project_id, std::string installed_version_id, std::optional<std::string> loader,
      std::string game_version) const override;
};

}  // namespace fernwick::content::providers::modrinth
