/*
 * Implements three catalogue commands as thin coroutines over the functions of server_catalog.h.
 * The arguments arrive as a struct whose Record specialisation names its keys for the serde layer;
 * the coroutine then awaits the matching catalogue function with one client shared by all three.
 * Results and exceptions pass through unchanged.
 */
#include "social/catalog/catalog_commands.h"

#include "command/frame.h"
#include "social/catalog/server_catalog.h"

namespace fernwick::social::catalog {

struct CatalogArgs {
  std::optional<std::uint32_t> page;
  std::optional<std::uint32_t> size;
};

}  // namespace fernwick::social::catalog

// The namespace has to be closed first: a specialisation of serde::Record cannot be declared
// inside fernwick::social::catalog, which does not enclose serde.
template <>
struct fernwick::serde::Record<fernwick::social::catalog::CatalogArgs> {
  using T = fernwick::social::catalog::CatalogArgs;
  static constexpr std::string_view name = "CatalogArgs";
  static constexpr auto fields = std::tuple{field("page", &T::page), field("size", &T::size)};
};

namespace fernwick::social::catalog {

struct ServerIdArgs {
  std::string id;
};

}  // namespace fernwick::social::catalog

template <>
struct fernwick::serde::Record<fernwick::social::catalog::ServerIdArgs> {
  using T = fernwick::social::catalog::ServerIdArgs;
  static constexpr std::string_view name = "ServerIdArgs";
  static constexpr auto fields = std::tuple{field("id", &T::id)};
};

namespace fernwick::social::catalog {
namespace {

namespace asio = boost::asio;

const SocialClient& catalog() {
  // Built on the first call and kept until exit, so the reference stays valid while a request is
  // suspended.
  static const SocialClient client = launcher_catalog_client();
  return client;
}

// Only nullopt is replaced: with neither value the call asks for page 0 with 20 entries, while an
// explicit size of 0 is passed on as 0.
asio::awaitable<ServerPage> servers_catalog_command(CatalogArgs args) {
  co_return co_await servers_catalog(catalog(), args.page.value_or(kDefaultPage),
                                     args.size.value_or(kDefaultPageSize));
}
asio::awaitable<serde::OrderedValue> server_details_command(ServerIdArgs args) {
  co_return co_await server_details(catalog(), std::move(args.id));
}
asio::awaitable<std::vector<serde::OrderedValue>> server_rules_command(ServerIdArgs args) {
  co_return co_await server_rules(catalog(), std::move(args.id));
}

}  // namespace

command::CommandTable catalog_commands() {
  return {
      command::task_command("servers_catalog", &servers_catalog_command),
      command::task_command("server_details", &server_details_command),
      command::task_command("server_rules", &server_rules_command),
  };
}

}  // namespace fernwick::social::catalog
