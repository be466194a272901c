#include "content/modpacks/modpack_commands.h"

#include <optional>
#include <string>
#include <tuple>

#include "cancellation/cancellation_registry.h"
#include "command/frame.h"
#include "content/modpacks/modpack_install.h"
#include "installations/registry/installation.h"

namespace fernwick::content::modpacks {

struct InstallModpackArgs {
  std::string source;
  std::string modpack_id;
  std::string modpack_name;
  std::optional<std::string> icon_url;
  std::optional<std::string> website_url;
  std::optional<std::string> author;
  std::optional<std::string> version_id;
  std::optional<std::string> installation_name;
};

}  // namespace fernwick::content::modpacks

template <>
struct fernwick::serde::Record<fernwick::content::modpacks::InstallModpackArgs> {
  using T = fernwick::content::modpacks::InstallModpackArgs;
  static constexpr std::string_view name = "InstallModpackArgs";
  static constexpr auto fields = std::tuple{field("source", &T::source),
                                            field("modpackId", &T::modpack_id),
                                            field("modpackName", &T::modpack_name),
                                            field("iconUrl", &T::icon_url),
                                            field("websiteUrl", &T::website_url),
                                            field("author", &T::author),
                                            field("versionId", &T::version_id),
                                            field("installationName", &T::installation_name)};
};

namespace fernwick::content::modpacks {
namespace {
namespace asio = boost::asio;

asio::awaitable<installations::registry::Installation> install_modpack(InstallModpackArgs args) {
  const auto token = cancellation::register_cancellation(args.modpack_id);
  std::optional<installations::registry::Installation> installed;
  std::exception_ptr failure;
  try {
    auto installing = install_modpack_impl({.source = std::move(args.source),
                                            .modpack_id = args.modpack_id,
                                            .modpack_name = std::move(args.modpack_name),
                                            .icon_url = std::move(args.icon_url),
                                            .website_url = std::move(args.website_url),
                                            .author = std::move(args.author),
                                            .version_id = std::move(args.version_id),
                                            .installation_name = std::move(args.installation_name)},
                                           token, process_modpack_context());
    installed = co_await std::move(installing);
  } catch (...) {
    failure = std::current_exception();
  }
  cancellation::unregister_cancellation(args.modpack_id, token);
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*installed);
}

}  // namespace

command::CommandTable modpack_commands() {
  return {command::task_command("install_modpack", &install_modpack)};
}

}  // namespace fernwick::content::modpacks
