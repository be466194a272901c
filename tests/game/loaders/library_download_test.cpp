/*
 * Checks installing a profile loader, here Fabric, end to end against a local HTTP server. The
 * install fetches the profile, downloads the libraries it names, and leaves a version file under
 * the launcher's own id. FabricSite holds the server, the game folder and the client for one test,
 * and a test can replace a route before it starts the install.
 */
#include "game/loaders/library_download.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/versions/version_file_reader.h"
#include "net/http/sha1.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/run_async.h"

namespace fernwick::game::loaders {
namespace {

using settings::loader_version_id;
using settings::ModloaderType;

namespace fs = std::filesystem;
using test::FakeResponse;

// A Fabric meta service and Maven on loopback: the profile names one verified library and one
// without a digest.
struct FabricSite {
  // Members are destroyed in reverse order, so the client goes before the server it talks to.
  test::FakeHttpServer server;
  test::TempFolder game_dir;
  net::http::HttpClient client;

  FabricSite() {
    // Doubled braces are literal ones for fmt; the two single pairs take the Maven address and the
    // digest. Only asm has a url of its own, so the loader library has to come from maven_base,
    // which is /default.
    server.on("GET", "/meta/v2/versions/loader/1.21.1/0.16.9/profile/json")
        .reply(FakeResponse::json(fmt::format(
            R"({{"id":"fabric-loader-0.16.9-1.21.1","inheritsFrom":"1.21.1","mainClass":"net.fabricmc.loader.impl.launch.knot.KnotClient",
                "libraries":[{{"name":"org.ow2.asm:asm:9.7.1","url":"{}","sha1":"{}","size":3}},
                             {{"name":"net.fabricmc:fabric-loader:0.16.9"}}]}})",
            server.url("/maven/"), net::http::sha1_hex("asm"))));
    server.on("GET", "/maven/org/ow2/asm/asm/9.7.1/asm-9.7.1.jar")
        .reply(FakeResponse::text(200, "asm"));
    server.on("GET", "/default/net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar")
        .reply(FakeResponse::text(200, "loader"));
  }

  ProfileInstallRequest request() const {
    return ProfileInstallRequest{.loader = ModloaderType::kFabric,
                                 .meta_base = server.url("/meta"),
                                 .maven_base = server.url("/default"),
                                 .game_version = "1.21.1",
                                 .loader_version = "0.16.9",
                                 .game_dir = game_dir.path()};
  }

  // The profile calls itself fabric-loader-0.16.9-1.21.1, but it is stored under the launcher's
  // form of the id.
  fs::path version_file() const {
    return game_dir / "versions/1.21.1-fabric-0.16.9/1.21.1-fabric-0.16.9.json";
  }
};

TEST(ProfileLoaderFiles, InstallsFromTheMetaServiceAndTheMaven) {
  FabricSite site;
  auto installed =
      test::run_async(install_profile_loader_files(site.client, site.request(), nullptr));
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(*installed, site.version_file());
  EXPECT_EQ(test::read_file(site.game_dir / "libraries/org/ow2/asm/asm/9.7.1/asm-9.7.1.jar"),
            "asm");
  EXPECT_EQ(test::read_file(site.game_dir /
                            "libraries/net/fabricmc/fabric-loader/0.16.9/fabric-loader-0.16.9.jar"),
            "loader");
  // The id inside the file has to be rewritten as well, not just the file's name.
  EXPECT_EQ(versions::read_version_file_now(*installed)->id, "1.21.1-fabric-0.16.9");
}

TEST(ProfileLoaderFiles, ALibraryWithTheWrongDigestOrAMissingProfileLeavesNoVersionFile) {
  FabricSite site;
  // This answer replaces the one set up by FabricSite. "bad" has three bytes like "asm", so the
  // size fits and only the digest can give it away.
  site.server.on("GET", "/maven/org/ow2/asm/asm/9.7.1/asm-9.7.1.jar")
      .reply(FakeResponse::text(200, "bad"));
  auto installed =
      test::run_async(install_profile_loader_files(site.client, site.request(), nullptr));
  ASSERT_FALSE(installed);
  EXPECT_EQ(
      installed.error(),
      "Installing 1.21.1-fabric-0.16.9 failed: 1 library file(s) failed to download or verify");
  // The version file must not appear before the libraries are verified, or a failed install would
  // look finished.
  EXPECT_FALSE(fs::exists(site.version_file()));

  auto unknown = site.request();
  // No route exists for this version, so the install fails at the profile, and the id in the error
  // comes from the request.
  unknown.loader_version = "9.9.9";
  auto missing = test::run_async(install_profile_loader_files(site.client, unknown, nullptr));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("Installing 1.21.1-fabric-9.9.9 failed: Fabric profile"))
      << missing.error();
}

}  // namespace
}  // namespace fernwick::game::loaders
