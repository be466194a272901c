// Installs one game version through the launcher's own install and download engine, for the peer
// benchmark: fw_install --manifest URL --assets URL --libraries URL --dir DIR [--parallel N]
// VERSION The built-in library and asset hosts are pointed at the mirror through the host map,
// exactly as tests point them at fakes. Exit code 0 when every file is in place.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/runtime.h"
#include "game/install/asset_jobs.h"
#include "game/install/library_jobs.h"
#include "game/install/vanilla_install.h"
#include "game/versions/game_version_list.h"
#include "game/versions/versions_repository.h"
#include "net/download/download_service.h"
#include "net/http/request.h"

namespace {

namespace asio = boost::asio;
using namespace fernwick;

std::map<std::string, std::string> read_arguments(int argc, char** argv, std::string& version) {
  std::map<std::string, std::string> options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--") && i + 1 < argc) {
      options[std::string(arg.substr(2))] = argv[++i];
    } else {
      version = arg;
    }
  }
  return options;
}

asio::awaitable<int> install(std::string manifest_url, std::string version,
                             std::filesystem::path dir) {
  auto list = co_await net::http::request_json<game::versions::MinecraftVersionList>(
      net::http::new_request_options("GET", std::move(manifest_url)));
  game::versions::VersionsRepository repository;
  repository.minecraft_versions = std::move(list);
  game::versions::VERSION_REPOSITORY.publish(std::move(repository));
  auto install = game::install::install_vanilla_version(std::move(version), std::move(dir), {});
  auto installed = co_await std::move(install);
  if (!installed) {
    std::fprintf(stderr, "%s\n", installed.error().what());
    co_return 1;
  }
  co_return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string version;
  auto options = read_arguments(argc, argv, version);
  if (version.empty() || !options.contains("manifest") || !options.contains("dir")) {
    std::fprintf(stderr,
                 "usage: fw_install --manifest URL --assets URL --libraries URL --dir DIR "
                 "[--parallel N] VERSION\n");
    return 2;
  }
  std::string map;
  if (options.contains("assets"))
    map += fmt::format("{}={};", game::install::kAssetsHost, options["assets"]);
  if (options.contains("libraries"))
    map += fmt::format("{}={};", game::install::kLibrariesHost, options["libraries"]);
  ::setenv("FERNWICK_HOST_MAP", map.c_str(), 1);
  const auto parallel = static_cast<std::uint16_t>(
      std::stoi(options.contains("parallel") ? options["parallel"] : "16"));
  net::download::set_parallel_downloads_source([parallel] { return parallel; });
  Runtime runtime;
  try {
    return runtime.block_on(install(options["manifest"], version, options["dir"]));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
