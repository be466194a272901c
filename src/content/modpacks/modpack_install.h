#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "cancellation/cancel_token.h"
#include "content/modpacks/modpack_context.h"
#include "content/providers/store_download.h"
#include "installations/registry/installation.h"
#include "installations/registry/installation_service.h"
#include "serde/record.h"
#include "serde/std_codecs.h"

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

/// An installation a pack was laid into, and the pack files it had to leave out.
struct InstalledModpack {
  installations::registry::Installation installation;
  std::vector<SkippedPackFile> skipped_files;
};

}  // namespace fernwick::content::modpacks

/// Written for the page as the installation record with one more member, "skipped_files".
template <>
struct fernwick::serde::Codec<fernwick::content::modpacks::InstalledModpack> {
  static void write(Writer& w, const fernwick::content::modpacks::InstalledModpack& v) {
    w.put('{');
    detail::write_fields(w, v.installation, true);
    w.put(',');
    w.key("skipped_files");
    Codec<std::vector<fernwick::content::modpacks::SkippedPackFile>>::write(w, v.skipped_files);
    w.put('}');
  }
};

namespace fernwick::content::modpacks {

/// Creates a new installation linked to one version of a pack: downloads the pack archive into
/// a temporary folder, creates the installation, lays down the pack's files and overrides and
/// writes its lock file. A failure after the installation was created removes it again. Ends
/// with one "done" progress event, success or not. `cancel` is the operation's token.
boost::asio::awaitable<InstalledModpack> install_modpack_impl(InstallModpackRequest request,
                                                              cancellation::CancelToken cancel,
                                                              ModpackContext context);

}  // namespace fernwick::content::modpacks
