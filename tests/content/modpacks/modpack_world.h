#pragma once

// A launcher as the modpack operations see it: the content services faked on one loopback
// server (the Modrinth CDN reached through the host map), an installations service of its own
// whose installations live in the temporary home, the process's stores and snapshots.

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cancellation/cancel_token.h"
#include "content/modpacks/modpack_context.h"
#include "content/modpacks/modpack_update.h"
#include "store/content_stores.h"
#include "store/snapshots.h"
#include "support/fakes/content_world.h"
#include "support/fakes/modpack_files.h"
#include "support/files.h"
#include "support/zip_builder.h"

namespace fernwick::content::modpacks {

namespace fs = std::filesystem;
using fernwick::test::FakeContentFile;
using fernwick::test::FakeContentVersion;
using fernwick::test::FakeResponse;
using fernwick::test::ZipMember;

using fernwick::test::cdn_url;
using fernwick::test::files_below;
using fernwick::test::index_of;
using fernwick::test::mod_bytes;
using fernwick::test::pack_version;
using fernwick::test::segment_after;

class ModpackWorldTest : public fernwick::test::ContentWorldTest {
 protected:
  void SetUp() override {
    ::setenv("FERNWICK_HOST_MAP", services.cdn_host_map().c_str(), 1);
    ContentWorldTest::SetUp();
    if (IsSkipped()) return;
    fernwick::test::serve_pack_mods(services);
    snapshots_.set_sweep_starter([](const std::function<void()>&) {});
    ASSERT_TRUE(service_.load(installations::registry::InstallationConfiguration{}));
  }
  void TearDown() override {
    ContentWorldTest::TearDown();
    ::unsetenv("FERNWICK_HOST_MAP");
  }

  installations::registry::InstallationContext installation_context() {
    installations::registry::InstallationContext c;
    c.installations_dir = [this] { return instances(); };
    c.default_game_dir = [this] { return home() / ".minecraft"; };
    c.icons_dir = [this] { return home() / "icons"; };
    return c;
  }
  fs::path instances() const { return home() / "packs"; }

  ModpackContext context() {
    return {.installations = &service_,
            .download = providers::process_download_context(),
            .concurrency = 4,
            .staging_root = home() / ".fernwick" / "staging",
            .snapshots = &snapshots_,
            .create_snapshots = [this] { return create_snapshots_; }};
  }

  /// The bytes of a ZIP with these entries.
  std::string zip_of(const std::vector<ZipMember>& members) {
    const auto path = home() / "made.zip";
    fernwick::test::write_zip(path, members);
    auto bytes = fernwick::test::read_file(path);
    fs::remove(path);
    return bytes;
  }

  /// What the update operations take for their token once they hold the lock.
  CancelOnceLocked cancel() {
    return [this] { return cancel_.token(); };
  }

  installations::registry::InstallationService service_{installation_context()};
  store::Snapshots snapshots_{store::content_stores(), [] { return false; }};
  bool create_snapshots_ = true;
  cancellation::CancelSender cancel_;
};

}  // namespace fernwick::content::modpacks
