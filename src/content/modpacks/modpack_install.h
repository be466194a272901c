#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "cancellation/cancel_token.h"
#include "content/modpacks/modpack_context.h"
#include "content/providers/store_download.h"
#include "installations/registry/installation.h"
#include "installations/registry/installation_service.h"

namespace fernwick::content::modpacks {

/// What the page asks to install.
struct InstallModpackRequest {
  std::string source;
  std::string modpack_id;
  std::string modpack_name;
  std::optional<std::string> icon_url;
  std::optional<std::string> website_url;
  std::optional<std::string> author;
  std::optional<std::string> version_id;
  std::optional<std::string> installation_name;
};

/// Creates a new installation linked to one version of a pack: downloads the pack archive into
/// a temporary folder, creates the installation, lays down the pack's files and overrides and
/// writes its lock file. A failure after the installation was created removes it again. Ends
/// with one "done" progress event, success or not. `cancel` is the operation's token.
boost::asio::awaitable<installations::registry::Installation> install_modpack_impl(
    InstallModpackRequest request, cancellation::CancelToken cancel, ModpackContext context);

}  // namespace fernwick::content::modpacks
