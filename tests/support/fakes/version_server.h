#pragma once

#include <filesystem>
#include <string>

#include "support/fake_http_server.h"

namespace fernwick::test {

/// One loopback server that plays the sources of the version lists (the game list, the Forge index
/// and promotions, the Fabric game list, the OptiFine list, the NeoForge metadata) and the Fabric
/// and Quilt loader lists of 1.21.1, from the files of a folder, under the paths the real services
/// use. Every source lives under `base()`.
class FakeVersionServer {
 public:
  explicit FakeVersionServer(const std::filesystem::path& folder);

  [[nodiscard]] std::string base() const { return server_.url(""); }
  FakeHttpServer& server() { return server_; }

  static constexpr const char* kGameList = "/mc/game/version_manifest_v2.json";
  static constexpr const char* kForgeIndex = "/net/minecraftforge/forge/maven-metadata.json";
  static constexpr const char* kForgePromotions = "/net/minecraftforge/forge/promotions_slim.json";
  static constexpr const char* kFabricGames = "/v2/versions/game";
  static constexpr const char* kOptifine = "/api/v1/updater/public/optifine";
  static constexpr const char* kNeoforge = "/net/neoforged/neoforge/maven-metadata.xml";

 private:
  FakeHttpServer server_;
};

}  // namespace fernwick::test
