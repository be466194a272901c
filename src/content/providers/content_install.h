#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "content/providers/modification_provider.h"
#include "content/providers/store_download.h"
#include "installations/content/content_origin.h"

// The steps that both sources' installs share: placing a chosen file in a content folder,
// following the required dependencies and recording where files came from.

namespace fernwick::content::providers {

/// A file a source chose to install.
struct SourceFile {
  std::string url;
  std::string file_name;
  std::uint64_t size = 0;
  std::optional<PublishedDigest> digest;
};

/// Whether something (a file, a folder, a link) already has the path; a file of that name
/// counts as installed.
bool already_present(const std::filesystem::path& path);

/// Tells the install's hook, if it has one, the file it chose and its published size.
boost::asio::awaitable<void> tell_chosen(const BeforePlacing& before_placing,
                                         const InstalledFile& chosen, std::uint64_t size);

/// Downloads the file into the folder through the store, with the byte progress of (`id`,
/// `name`, "downloading"). Throws ProviderError (also for a name that is not a plain name).
boost::asio::awaitable<void> download_into(const std::filesystem::path& folder,
                                           const SourceFile& file, ProgressLabel label,
                                           std::optional<cancellation::CancelToken> cancel);

/// Adds the file's origin to the content cache of its folder's kind. Blocking; never fails.
void record_content_origin(const std::filesystem::path& folder,
                           installations::content::OriginItem item);

/// What a source found for one required dependency.
struct ResolvedDependency {
  std::string project_id;
  SourceFile file;
  std::optional<std::string> version_id;
  std::optional<std::string> version;
};

/// Looks one dependency up; nothing skips it without a message.
using DependencyLookup = std::function<boost::asio::awaitable<std::optional<ResolvedDependency>>(
    const std::string& project_id)>;

/// How a source reports its dependencies.
struct DependencyPolicy {
  std::string_view source;      ///< "modrinth" or "curseforge", recorded as the origin's source
  bool event_for_skipped;       ///< a skipped dependency still advances the progress
  bool names_item;              ///< events name the dependency's file as `current_item`
  std::string_view log_target;  ///< where the warnings of failed dependencies go
};

/// Installs the required dependencies in order, one level deep, each project once however often
/// it is listed: a start event (0 of N distinct), then
/// per dependency the token's test ("cancelled" is thrown), the lookup, the download unless a
/// file of that name is there, its origin record and an event (i + 1 of N). A file name that is
/// not a plain name skips the dependency with a warning. A failed download is logged as
/// "Failed to download dependency {}: {}", gets no origin record, and the others go on; the
/// answer is the text of the first such failure, or nothing.
boost::asio::awaitable<std::optional<std::string>> install_dependencies(
    const InstallRequest& request, const std::vector<std::string>& listed, DependencyLookup lookup,
    DependencyPolicy policy);

}  // namespace fernwick::content::providers
