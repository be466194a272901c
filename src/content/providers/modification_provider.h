#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "cancellation/cancel_token.h"
#include "content/providers/provider_records.h"

namespace fernwick::content::providers {

/// Told the file an install chose, with the size its source publishes (0 for none), before the
/// install places anything in the folder (also when a file of that name is there already); what
/// it throws ends the install there.
using BeforePlacing =
    std::function<boost::asio::awaitable<void>(const InstalledFile& chosen, std::uint64_t size)>;

/// What `install` receives: a project, the folder to install into and what the file must suit.
struct InstallRequest {
  std::string modification_id;
  std::string modification_name;
  std::filesystem::path target_dir;
  std::optional<std::string> game_version;
  std::optional<std::string> loader;
  std::optional<std::string> website_url;
  cancellation::CancelToken cancel_token;
  BeforePlacing before_placing;
};

/// What `install_version` receives: one exact version (a Modrinth version id, a CurseForge file
/// id) of a project.
struct InstallVersionRequest {
  std::string project_id;
  std::string version_id;
  std::string name;
  std::filesystem::path target_dir;
  std::optional<cancellation::CancelToken> cancel_token;
  BeforePlacing before_placing;
};

/// A content source (Modrinth or CurseForge). Implementations keep no state of their own;
/// whatever they cache is process-wide. Every asynchronous operation fails by throwing an
/// Error whose text is shown to the user unchanged.
class ModificationProvider {
 public:
  virtual ~ModificationProvider() = default;

  /// "modrinth" or "curseforge": the source text that selects this provider.
  [[nodiscard]] virtual std::string_view name() const = 0;
  /// The categories the page may search by, for a project type.
  virtual boost::asio::awaitable<std::vector<ModificationCategory>> categories(
      std::string project_type) const = 0;
  /// One page of search results.
  virtual boost::asio::awaitable<ModificationSearchPage> search(
      ModificationSearchRequest request) const = 0;
  /// Installs the best matching version of a project, with its required dependencies. A
  /// dependency that could not be downloaded fails the call with DependencyDownloadError after
  /// the main file is in place.
  virtual boost::asio::awaitable<InstalledFile> install(InstallRequest request) const = 0;
  /// Installs one exact version of a project; no dependency.
  virtual boost::asio::awaitable<InstalledFile> install_version(
      InstallVersionRequest request) const = 0;
  /// The newest suitable version of a project when it is not the installed one.
  virtual boost::asio::awaitable<std::optional<AvailableVersion>> versions(
      std::string project_id, std::string installed_version_id, std::optional<std::string> loader,
      std::string game_version) const = 0;
};

}  // namespace fernwick::content::providers
