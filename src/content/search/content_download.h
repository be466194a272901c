#pragma once

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "content/providers/modification_provider.h"

namespace fernwick::content::search {

/// One project to install into an installation's content folder, as the page asks for it.
struct ContentDownloadRequest {
  std::string installation_id;
  std::string modification_id;
  std::string modification_name;
  std::optional<std::string> game_version;
  std::optional<std::string> loader;
  std::optional<std::string> icon_url;
  std::optional<std::string> website_url;
  std::optional<std::string> content_type;
  std::optional<std::string> author;
  /// One exact version (a Modrinth version id, a CurseForge file id) the player picked: it
  /// replaces the project's other files in the folder and brings no dependency. None: the best
  /// matching version with its dependencies.
  std::optional<std::string> version_id;
};

/// Installs the project through the provider into the folder of the content type (made when
/// missing), cancellable through `cancel_download` with the project id meanwhile. Once the file
/// is in place its origin is recorded and the folder's change event sent; the download's
/// progress always ends with one "done" event. Answers the installed file's name; the
/// provider's failure passes through unchanged (an install whose dependency failed still
/// records and announces the main file first). A picked version's file is recorded before the
/// project's other files are deleted, so a failure leaves the new file in place and listed.
/// From the moment the provider has chosen the file until the folder holds what the install
/// leaves, a journal lets the next start finish or forget an install a kill cut short
/// (install_journal.h).
boost::asio::awaitable<std::string> download_content(
    const providers::ModificationProvider& provider, ContentDownloadRequest request);

}  // namespace fernwick::content::search
