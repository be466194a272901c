#pragma once

#include <filesystem>
#include <string>

#include "game/versions/version_sources.h"
#include "support/fake_http_server.h"

namespace fernwick::game::versions::testing {

/// One loopback server that plays the six sources of the version lists (and the Fabric and Quilt
/// loader lists) from the files of a folder, under the paths the real services use.
class FakeVersionSources {
 public:
  explicit FakeVersionSources(std::filesystem::path folder = FERNWICK_TEST_DATA "/data/sources");

  /// The sources, all on this server.
  [[nodiscard]] VersionSources sources() const;
  [[nodiscard]] std::string base() const { return server_.url(""); }

  static constexpr const char* kGameList = "/mc/game/version_manifest_v2.json";
  static constexpr const char* kForgeIndex = "/net/minecraftforge/forge/maven-metadata.json";
  static constexpr const char* kForgePromotions = "/net/minecraftforge/forge/promotions_slim.json";
  static constexpr const char* kFabricGames = "/v2/versions/game";
  static constexpr const char* kOptifine = "/api/v1/updater/public/optifine";
  static constexpr const char* kNeoforge = "/net/neoforged/neoforge/maven-metadata.xml";

  test::FakeHttpServer& server() { return server_; }

 private:
  test::FakeHttpServer server_;
};

}  // namespace fernwick::game::versions::testing
