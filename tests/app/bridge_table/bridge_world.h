#pragma once

// The bridge table's world: a player's home as the disk holds it after some months of play
// (installations plain, Fabric and from a modpack, three kinds of accounts, a skin library,
// content in the game folders) and loopback fakes for every outside service the commands reach.
// The launcher runs headless over it.

#include <filesystem>
#include <memory>
#include <string>

#include "app/bridge_table/bridge_row.h"
#include "support/fake_http_server.h"
#include "support/fakes/content_services.h"
#include "support/fakes/fake_account_service.h"
#include "support/fakes/fake_coop_service.h"
#include "support/fakes/fake_microsoft_services.h"
#include "support/fakes/fake_skin_services.h"
#include "support/fakes/social_world.h"
#include "support/fakes/version_server.h"
#include "support/launcher_process.h"
#include "support/temp_home.h"

namespace fernwick::test::bridge {

/// The seeded ids the rows name.
struct Seeded {
  /// The fake game's version, no loader: the one that can really be started.
  static constexpr const char* kPlain = "Plain";
  /// 1.21.1 with Fabric.
  static constexpr const char* kFabric = "Fabric";
  /// Installed from the Modrinth pack "bridge-pack" version "bp-1", with its lock file.
  static constexpr const char* kPack = "Pack";
  static constexpr const char* kPackProject = "bridge-pack";
  static constexpr const char* kPackVersion = "bp-1";
  static constexpr const char* kPackNextVersion = "bp-2";
  /// A Modrinth mod the fakes publish for 1.21.1 and Fabric.
  static constexpr const char* kModProject = "bridge-mod";

  static constexpr const char* kOffline = "0b7c2a4e-1111-4222-8333-444455556666";
  static constexpr const char* kOfflineName = "Player";
  static constexpr const char* kMicrosoft = "01234567-89ab-cdef-0123-456789abcdef";
  static constexpr const char* kProduct = "11111111-2222-4333-8444-555555555555";

  static constexpr const char* kSavedSkin = "3f1c9a52-6b8d-4e27-a0c4-5d9e8f7b6a13";
  static constexpr const char* kLobby = "abcdefghij12";

  /// Files in Plain's folders.
  static constexpr const char* kModFile = "sodium-fabric-0.5.8.jar";
  static constexpr const char* kDisabledModFile = "lithium-0.11.2.jar.disabled";
  static constexpr const char* kResourcePackFile = "Faithful 32x.zip";
  static constexpr const char* kShaderFile = "BSL_v8.2.09.zip";
  static constexpr const char* kMediaFile = "background.png";
};

class BridgeWorld {
 public:
  BridgeWorld();
  ~BridgeWorld();
  BridgeWorld(const BridgeWorld&) = delete;
  BridgeWorld& operator=(const BridgeWorld&) = delete;

  /// Starts the launcher and waits until it announced its start and read the version list.
  void start();
  LauncherProcess& launcher() { return *launcher_; }
  /// A fresh connection to the running launcher's event socket.
  [[nodiscard]] std::shared_ptr<EventSocket> open_events() const;

  /// Calls every row in order (see bridge_table.h).
  void run(const Rows& rows);

  [[nodiscard]] std::filesystem::path home() const { return home_.path(); }
  [[nodiscard]] std::filesystem::path data_dir() const { return home() / ".fernwick"; }
  [[nodiscard]] std::filesystem::path minecraft_dir() const { return home() / ".minecraft"; }
  [[nodiscard]] std::filesystem::path game_dir(const std::string& installation) const {
    return data_dir() / "installations" / installation;
  }
  /// Files a player picks in a dialog (skins, capes, mods, media, a pack archive).
  [[nodiscard]] std::filesystem::path downloads() const { return home() / "Downloads"; }
  /// Another launcher's folder with one instance.
  [[nodiscard]] std::filesystem::path other_launcher() const { return home() / "MultiMC"; }

  /// A skin picture on the fake texture server.
  [[nodiscard]] std::string texture_url() const { return textures_.url("/texture/steve"); }
  [[nodiscard]] std::string paste_url() const { return paste_.url(""); }
  /// A page the proxy check reaches.
  [[nodiscard]] std::string reachable_url() const { return paste_.url("/ping"); }

 private:
  void seed_settings();
  void seed_installations();
  void seed_accounts();
  void seed_skins();
  void seed_files();
  void serve();
  [[nodiscard]] std::string host_map() const;

  TempHome home_;
  FakeVersionServer versions_;
  FakeContentServices content_;
  FakeCoopService coop_;
  FakeAccountService account_;
  FakeMicrosoftServices microsoft_;
  FakeHttpServer textures_;
  FakeSkinService skins_;
  FakeMojangServices mojang_;
  FakeSocialWorld social_;
  FakeHttpServer paste_;
  std::unique_ptr<LauncherProcess> launcher_;
};

}  // namespace fernwick::test::bridge
