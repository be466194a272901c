/*
 * Binds the path of each version source to a fixed file of one folder, so that every run is given
 * the same lists.
 */
#include "support/fakes/version_server.h"

namespace fernwick::test {

FakeVersionServer::FakeVersionServer(const std::filesystem::path& folder) {
  const auto file = [&](const char* name) { return FakeResponse::file(folder / name); };
  server_.on("GET", kGameList).reply(file("version_manifest_v2.json"));
  server_.on("GET", kForgeIndex).reply(file("forge-maven-metadata.json"));
  server_.on("GET", kForgePromotions).reply(file("promotions_slim.json"));
  server_.on("GET", kFabricGames).reply(file("fabric-games.json"));
  server_.on("GET", kOptifine).reply(file("optifine.json"));
  server_.on("GET", kNeoforge).reply(file("neoforge-maven-metadata.xml"));
  // The game version is part of a loader list's path, so another version needs its own line and
  // file here.
  server_.on("GET", "/v2/versions/loader/1.21.1").reply(file("fabric-loader-1.21.1.json"));
  server_.on("GET", "/v3/versions/loader/1.21.1").reply(file("quilt-loader-1.21.1.json"));
}

}  // namespace fernwick::test
