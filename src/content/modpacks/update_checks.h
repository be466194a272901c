#pragma once

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "content/providers/mod_download_progress.h"
#include "content/providers/modification_provider.h"
#include "installations/content/content_entries.h"
#include "serde/record.h"

namespace fernwick::content::modpacks {

/// One newer version of an installed file at its source.
struct ContentUpdate {
  std::string mod_id;
  std::string project_id;
  std::string source;
  std::string new_version;
  std::string new_version_id;

  bool operator==(const ContentUpdate&) const = default;
};

}  // namespace fernwick::content::modpacks

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::ContentUpdate> {
  using T = fernwick::content::modpacks::ContentUpdate;
  static constexpr std::string_view name = "ContentUpdate";
  static constexpr auto fields = std::tuple{
      field("mod_id", &T::mod_id), field("project_id", &T::project_id), field("source", &T::source),
      field("new_version", &T::new_version), field("new_version_id", &T::new_version_id)};
};

namespace fernwick::content::modpacks {

/// The provider of a source text; throws for an unknown one.
using ProviderLookup = std::function<const providers::ModificationProvider&(std::string_view)>;

/// What one call of an update check reports and asks.
struct UpdateCheck {
  std::string progress_id;  ///< "updates:mods:{id}", ...
  std::string installation_id;
  std::string game_version;
  std::optional<std::string> loader;
  ProviderLookup provider;
  std::function<void(const providers::ModDownloadProgress&)> emit;
};

/// Asks each entry's source (at most 8 at once) for a newer version than the installed one;
/// entries without source, project or version are not asked. Progress "checking_updates" then
/// "done". A failed check is logged and gives no update. Answers in completion order.
boost::asio::awaitable<std::vector<ContentUpdate>> check_content_updates(
    std::vector<installations::content::ContentEntry> entries, UpdateCheck check);

}  // namespace fernwick::content::modpacks
