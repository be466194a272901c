/*
 * Runs whole installs of a made-up game version against a loopback server and checks the files,
 * the requests and the errors that result. A test first calls publish_version, which serves the
 * asset index and version file and publishes a one-entry version list; install then downloads into
 * a temporary .minecraft folder. The bodies_ map ties the two sides together: serve fills it, item
 * takes hashes and sizes from it, and expect_file compares the installed bytes with it. The server
 * outlives each test, so its request records are cleared before the counts mean anything.
 */
#include "game/install/vanilla_install.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/versions/versions_repository.h"
#include "net/http/sha1.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/run_async.h"
#include "support/zip_builder.h"

namespace fernwick::game::install {
namespace {

namespace fs = std::filesystem;
using test::FakeResponse;

// One fake for the whole test process: the host map is read once per process.
test::FakeHttpServer& shared_server() {
  static test::FakeHttpServer server;
  return server;
}

// A small but complete game version served by a loopback fake: the built-in library and asset
// hosts reach it through the host map, the other addresses are the fake's own.
class VanillaInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Requests recorded by an earlier test in the same process would otherwise spoil the exact
    // counts checked later.
    server_.clear_records();
    // The map is a list of host=replacement pairs parted by semicolons, one for libraries and one
    // for asset objects.
    const std::string map = fmt::format(
        "https://libraries.minecraft.net={};https://resources.download.minecraft.net={}",
        server_.url("/maven"), server_.url("/objects"));
    ::setenv("FERNWICK_HOST_MAP", map.c_str(), 1);
    client_jar_ = zip({{"net/minecraft/client/Main.class", "main"}});
    // The library sits two folders deep here and at the top level in the older jar below; both
    // must end up directly in the natives folder.
    natives_linux_ =
        zip({{"META-INF/MANIFEST.MF", "m"}, {"linux/x64/liblwjgl.so", "lwjgl for linux"}});
    // The class file is a decoy: unpacking has to leave it out.
    natives_old_ = zip({{"libopenal.so", "openal"}, {"org/lwjgl/openal/AL.class", "class"}});
    serve("/jar/client.jar", client_jar_);
    serve("/maven/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar", "lwjgl");
    serve("/maven/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar", natives_linux_);
    // The Windows jars are served as well, so picking one by mistake would download normally and
    // show up in the request counts.
    serve("/maven/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar", "windows natives");
    serve("/maven/org/lwjgl/openal/2.9/openal-2.9-natives-linux.jar", natives_old_);
    serve("/maven/org/lwjgl/openal/2.9/openal-2.9-natives-windows.jar", "old windows natives");
    serve("/maven/com/example/plain/1.0/plain-1.0.jar", "no downloads block");
    serve("/other-repo/net/example/fromrepo/2/fromrepo-2.jar", "from its repository");
    serve("/log/client-1.12.xml", "<Configuration/>");
    // Three objects are enough for the four index entries, since two entries share the content
    // "shared". Each is served under the first two hex digits of its hash, then the full hash.
    for (const std::string& object :
         {std::string("sound"), std::string("shared"), std::string("text")}) {
      const std::string hash = net::http::sha1_hex(object);
      serve("/objects/" + hash.substr(0, 2) + "/" + hash, object);
    }
  }

  // Every call writes the same scratch file, so the archive is handed back as bytes and the next
  // call may overwrite it.
  std::string zip(const std::vector<test::ZipMember>& entries) {
    const fs::path path = scratch_ / "made.zip";
    test::write_zip(path, entries);
    return test::read_file(path);
  }

  // Keeps a copy of the body before moving it into the reply. A test that calls server_.on
  // directly changes the reply but not bodies_, so expect_file still compares with the body given
  // here.
  void serve(const std::string& path, std::string body) {
    bodies_[path] = body;
    server_.on("GET", path).reply(FakeResponse::text(200, std::move(body)));
  }

  // Builds one download entry from a body that serve has already stored. For a path not yet
  // served, the map lookup would insert an empty body and the entry would carry size 0 and the
  // hash of nothing.
  std::string item(const std::string& path, const std::string& url_path) {
    return fmt::format(R"({{"path":"{}","sha1":"{}","size":{},"url":"{}"}})", path,
                       net::http::sha1_hex(bodies_[url_path]), bodies_[url_path].size(),
                       server_.url(url_path));
  }

  // Publishes a version list naming the version file served at /v/<id>.json.
  void publish_version(const std::string& id, const std::string& asset_index_id) {
    // The sizes 5, 6, 6 and 4 add up to the totalSize of 21 in the version file. Two names carry
    // the hash of "shared", which lets the tests tell one download per content from one per name.
    const std::string objects = fmt::format(
        R"({{"objects":{{"a/sound.ogg":{{"hash":"{}","size":5}},"b/shared.png":{{"hash":"{}","size":6}},)"
        R"("c/shared-too.png":{{"hash":"{}","size":6}},"d/text.txt":{{"hash":"{}","size":4}}}}}})",
        net::http::sha1_hex("sound"), net::http::sha1_hex("shared"), net::http::sha1_hex("shared"),
        net::http::sha1_hex("text"));
    // The documents are built from the inside out: the version file embeds this index's hash and
    // size, and the version list embeds the version file's hash.
    serve("/index/" + asset_index_id + ".json", objects);
    const std::string lwjgl = "/maven/org/lwjgl/lwjgl/3.3.1/";
    const std::string openal = "/maven/org/lwjgl/openal/2.9/";
    // The libraries cover the different ways to name a download: a direct artifact, artifacts
    // limited by system rules, classifiers chosen through "natives", a bare name, a name with its
    // own repository ending in slashes, and a path that climbs out. From .minecraft/libraries,
    // "../../escape.jar" would land in root_, where the first test looks for it. Doubled braces
    // are literal braces to fmt, so the logging argument keeps its ${path}.
    const std::string version = fmt::format(
        R"({{"id":"{id}","type":"release","mainClass":"net.minecraft.client.main.Main",)"
        R"("assetIndex":{{"id":"{index_id}","sha1":"{index_sha1}","size":{index_size},"totalSize":21,"url":"{index_url}"}},)"
        R"("downloads":{{"client":{client}}},)"
        R"("logging":{{"client":{{"argument":"-Dlog4j.configurationFile=${{path}}","type":"log4j2-xml",)"
        R"("file":{{"id":"client-1.12.xml","sha1":"{log_sha1}","size":16,"url":"{log_url}"}}}}}},)"
        R"("libraries":[)"
        R"({{"name":"org.lwjgl:lwjgl:3.3.1","downloads":{{"artifact":{lwjgl}}}}},)"
        R"({{"name":"org.lwjgl:lwjgl:3.3.1:natives-linux","downloads":{{"artifact":{lwjgl_linux}}},"rules":[{{"action":"allow","os":{{"name":"linux"}}}}]}},)"
        R"({{"name":"org.lwjgl:lwjgl:3.3.1:natives-windows","downloads":{{"artifact":{lwjgl_windows}}},"rules":[{{"action":"allow","os":{{"name":"windows"}}}}]}},)"
        R"({{"name":"org.lwjgl:openal:2.9","natives":{{"linux":"natives-linux","windows":"natives-windows"}},)"
        R"("downloads":{{"classifiers":{{"natives-linux":{openal_linux},"natives-windows":{openal_windows}}}}}}},)"
        R"({{"name":"com.example:plain:1.0"}},)"
        R"({{"name":"net.example:fromrepo:2","url":"{repo}///"}},)"
        R"({{"name":"evil:escape:1","downloads":{{"artifact":{{"path":"../../escape.jar","sha1":"","size":1,"url":"{escape}"}}}}}})"
        R"(]}})",
        fmt::arg("id", id), fmt::arg("index_id", asset_index_id),
        fmt::arg("index_sha1", net::http::sha1_hex(objects)),
        fmt::arg("index_size", objects.size()),
        fmt::arg("index_url", server_.url("/index/" + asset_index_id + ".json")),
        fmt::arg("client", item("", "/jar/client.jar")),
        fmt::arg("log_sha1", net::http::sha1_hex("<Configuration/>")),
        fmt::arg("log_url", server_.url("/log/client-1.12.xml")),
        fmt::arg("lwjgl", item("org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1.jar", lwjgl + "lwjgl-3.3.1.jar")),
        fmt::arg("lwjgl_linux", item("org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar",
                                     lwjgl + "lwjgl-3.3.1-natives-linux.jar")),
        fmt::arg("lwjgl_windows", item("org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar",
                                       lwjgl + "lwjgl-3.3.1-natives-windows.jar")),
        fmt::arg("openal_linux", item("org/lwjgl/openal/2.9/openal-2.9-natives-linux.jar",
                                      openal + "openal-2.9-natives-linux.jar")),
        fmt::arg("openal_windows", item("org/lwjgl/openal/2.9/openal-2.9-natives-windows.jar",
                                        openal + "openal-2.9-natives-windows.jar")),
        fmt::arg("repo", server_.url("/other-repo")),
        fmt::arg("escape", server_.url("/escape.jar")));
    serve("/v/" + id + ".json", version);
    versions::VersionsRepository repository;
    // The hash is what lets an install tell a good version file on disk from an altered one.
    repository.minecraft_versions.versions.push_back(
        {.id = id, .url = server_.url("/v/" + id + ".json"), .sha1 = net::http::sha1_hex(version)});
    // The published repository is process-wide and holds just this one version, so any other id
    // counts as unknown until the next call.
    versions::VERSION_REPOSITORY.publish(std::move(repository));
  }

  // Turns the asynchronous install into a plain call, so a test can inspect files and request
  // counts as soon as it returns.
  std::expected<std::vector<net::download::DownloadResult>, ClientDownloaderError> install(
      const std::string& id) {
    return test::run_async(install_vanilla_version(id, game_, {}));
  }

  // A missing file ends this helper only, not the calling test, so the remaining files are still
  // checked.
  void expect_file(const fs::path& relative, const std::string& url_path) {
    ASSERT_TRUE(fs::exists(game_ / relative)) << relative;
    EXPECT_EQ(test::read_file(game_ / relative), bodies_[url_path]) << relative;
  }

  test::FakeHttpServer& server_ = shared_server();
  test::TempFolder scratch_{"vanilla-scratch"};
  // Must stay above game_, which is built from it during member initialization. Leaving a level
  // above .minecraft gives the test a place to notice files that escape it.
  test::TempFolder root_{"vanilla"};
  fs::path game_ = root_ / ".minecraft";
  // The last body passed to serve for each URL path.
  std::map<std::string, std::string> bodies_;
  std::string client_jar_, natives_linux_, natives_old_;
};

TEST_F(VanillaInstallTest, InstallsEveryFileOnceAndASecondRunFetchesNothing) {
  publish_version("1.20.1", "5");

  const auto first = install("1.20.1");

  ASSERT_TRUE(first) << first.error().what();
  expect_file("versions/1.20.1/1.20.1.json", "/v/1.20.1.json");
  expect_file("versions/1.20.1/1.20.1.jar", "/jar/client.jar");
  expect_file("assets/indexes/5.json", "/index/5.json");
  expect_file("assets/log_configs/client-1.12.xml", "/log/client-1.12.xml");
  expect_file("libraries/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar",
              "/maven/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-linux.jar");
  expect_file("libraries/com/example/plain/1.0/plain-1.0.jar",
              "/maven/com/example/plain/1.0/plain-1.0.jar");
  expect_file("libraries/net/example/fromrepo/2/fromrepo-2.jar",
              "/other-repo/net/example/fromrepo/2/fromrepo-2.jar");
  const std::string shared = net::http::sha1_hex("shared");
  // Objects are stored by hash, in a folder named after its first two digits, just as they are
  // served.
  EXPECT_EQ(test::read_file(game_ / "assets/objects" / shared.substr(0, 2) / shared), "shared");
  // The archive's linux/x64 folders are gone: only the file name survives unpacking.
  EXPECT_EQ(test::read_file(game_ / "versions/1.20.1/natives/natives-linux/liblwjgl.so"),
            "lwjgl for linux");
  EXPECT_EQ(test::read_file(game_ / "versions/1.20.1/natives/natives-linux/libopenal.so"),
            "openal");
  EXPECT_FALSE(fs::exists(game_ / "versions/1.20.1/natives/natives-linux/AL.class"));
  // Only this machine's natives, nothing outside the libraries folder, every URL once.
  EXPECT_EQ(server_.count("/maven/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar"), 0u);
  EXPECT_EQ(server_.count("/maven/org/lwjgl/openal/2.9/openal-2.9-natives-windows.jar"), 0u);
  EXPECT_EQ(server_.count("/escape.jar"), 0u);
  EXPECT_FALSE(fs::exists(root_ / "escape.jar"));
  // This also proves the sharing: "b/shared.png" and "c/shared-too.png" need the same object, yet
  // its URL may be requested once only.
  for (const auto& request : server_.requests())
    EXPECT_EQ(server_.count(request.path), 1u) << request.path;

  // From here on, a single request of any kind, even for the version file or the index, fails the
  // count of zero below.
  server_.clear_records();
  const auto second = install("1.20.1");

  ASSERT_TRUE(second) << second.error().what();
  EXPECT_EQ(server_.count(), 0u);
  // Files already in place still get a result, so the two runs report equally many.
  EXPECT_EQ(second->size(), first->size());
}

// The jar and the libraries do not wait for the asset index: they are asked for while it is
// still on its way, and the objects follow once it has arrived.
TEST_F(VanillaInstallTest, TheJarAndLibrariesAreFetchedWhileTheAssetIndexIsOnItsWay) {
  using namespace std::chrono_literals;
  publish_version("1.20.1", "5");
  // Replaces the immediate reply with a late one. The body is unchanged, so it still matches the
  // hash in the version file.
  server_.on("GET", "/index/5.json")
      .reply(FakeResponse::text(200, bodies_["/index/5.json"]).after(600ms));

  const auto installed = install("1.20.1");

  ASSERT_TRUE(installed) << installed.error().what();
  const auto index = server_.requests("/index/5.json");
  const auto jar = server_.requests("/jar/client.jar");
  const auto library = server_.requests("/maven/com/example/plain/1.0/plain-1.0.jar");
  const std::string sound = net::http::sha1_hex("sound");
  const auto object = server_.requests("/objects/" + sound.substr(0, 2) + "/" + sound);
  // These sizes have to hold before the first record of each list is read.
  ASSERT_EQ(index.size(), 1u);
  ASSERT_EQ(jar.size(), 1u);
  ASSERT_EQ(library.size(), 1u);
  ASSERT_EQ(object.size(), 1u);
  // The earliest moment the index can have been answered. The jar and the library must be
  // requested before it, and an object, whose hash is known only from the index, not before it.
  const auto answered = index[0].received_at + 600ms;
  EXPECT_LT(jar[0].received_at, answered);
  EXPECT_LT(library[0].received_at, answered);
  EXPECT_GE(object[0].received_at, answered);
}

TEST_F(VanillaInstallTest, PreSixteenAssetsLieByNameAndTamperedDocumentsAreFetchedAgain) {
  publish_version("1.5.2", "pre-1.6");
  // Both planted files are valid JSON, so parsing alone would accept them. The empty index would
  // even let the install succeed with no assets at all; comparing hashes is what forces the new
  // downloads.
  test::write_file(game_ / "versions/1.5.2/1.5.2.json", R"({"id":"1.5.2","tampered":true})");
  test::write_file(game_ / "assets/indexes/pre-1.6.json", R"({"objects":{}})");

  const auto installed = install("1.5.2");

  ASSERT_TRUE(installed) << installed.error().what();
  expect_file("versions/1.5.2/1.5.2.json", "/v/1.5.2.json");
  expect_file("assets/indexes/pre-1.6.json", "/index/pre-1.6.json");
  // Shared content is written once under each name here, because this layout finds assets by name
  // and not by hash.
  EXPECT_EQ(test::read_file(game_ / "assets/virtual/pre-1.6/b/shared.png"), "shared");
  EXPECT_EQ(test::read_file(game_ / "assets/virtual/pre-1.6/c/shared-too.png"), "shared");
  EXPECT_FALSE(fs::exists(game_ / "assets/objects"));
}

TEST_F(VanillaInstallTest, FailuresAreCountedAfterTheNativesThatArrivedAreUnpacked) {
  publish_version("1.20.1", "5");
  const std::string text = net::http::sha1_hex("text");
  // The two failures differ in kind: this object is not found, while the jar below arrives with
  // status 200 but with bytes that do not match its hash and size. Both must add to the same
  // count.
  server_.on("GET", "/objects/" + text.substr(0, 2) + "/" + text)
      .reply(FakeResponse::status_only(404));
  server_.on("GET", "/jar/client.jar").reply(FakeResponse::text(200, "not the client jar"));

  test::LogCapture log;
  const auto installed = install("1.20.1");

  ASSERT_FALSE(installed);
  EXPECT_STREQ(installed.error().what(),
               "An unexpected error has ocurred. 2 file(s) failed to download or verify");
  // The count first, then one line for each file.
  std::vector<std::string> reported;
  for (const auto& record : log.records()) {
    // Keeps only the downloader's own error records, so messages from other parts cannot upset the
    // exact count of three.
    if (record.target == "Fernwick::game::downloader::client_downloader" && record.level == "error")
      reported.push_back(record.text);
  }
  ASSERT_EQ(reported.size(), 3u);
  EXPECT_EQ(reported[0], "2 file(s) failed to download or verify");
  EXPECT_TRUE(reported[1].starts_with("  - ") && reported[2].starts_with("  - "));
  // The order is fixed too: the jar's line comes before the object's.
  EXPECT_NE(reported[1].find("1.20.1.jar"), std::string::npos) << reported[1];
  EXPECT_NE(reported[2].find(text), std::string::npos) << reported[2];
  // A body that fails verification must not be left under the final name, where it could pass for
  // the real jar.
  EXPECT_FALSE(fs::exists(game_ / "versions/1.20.1/1.20.1.jar"));
  // The natives are unpacked although the install as a whole fails.
  EXPECT_TRUE(fs::exists(game_ / "versions/1.20.1/natives/natives-linux/liblwjgl.so"));
}

// The version file is the "Version manifest" request, tried a second time a second later.
TEST_F(VanillaInstallTest, AVersionFileThatCannotBeFetchedNamesTheVersionManifest) {
  publish_version("1.20.1", "5");
  const std::string version = bodies_["/v/1.20.1.json"];
  // Replies are used in turn: the first attempt gets the 503 and the second the real file, so the
  // install succeeds after two requests.
  server_.on("GET", "/v/1.20.1.json")
      .reply(FakeResponse::text(503, "busy"))
      .reply(FakeResponse::text(200, version));
  ASSERT_TRUE(install("1.20.1"));
  EXPECT_EQ(server_.count("/v/1.20.1.json"), 2u);

  // The file installed above has the right hash and would be accepted without a request, so it has
  // to go before a failed fetch can be tested.
  fs::remove_all(game_ / "versions");
  server_.clear_records();
  // This single reply answers both attempts. The final error carries the status line and the body
  // text of the response.
  server_.on("GET", "/v/1.20.1.json").reply(FakeResponse::text(500, "down"));
  EXPECT_STREQ(install("1.20.1").error().what(),
               "An unexpected error has ocurred. Version manifest failed: HTTP 500 Internal Server "
               "Error — down");
  EXPECT_EQ(server_.count("/v/1.20.1.json"), 2u);
  EXPECT_FALSE(fs::exists(game_ / "versions/1.20.1/1.20.1.json"));
}

TEST_F(VanillaInstallTest, VersionsOutsideTheListOrWithHostileIdsAreRefused) {
  publish_version("1.20.1", "5");
  EXPECT_STREQ(install("1.99").error().what(),
               "An unexpected error has ocurred. Version not found");
  // The id is refused for its form, not reported as missing from the list, so it never becomes
  // part of a path.
  EXPECT_STREQ(install("../1.20.1").error().what(),
               "An unexpected error has ocurred. invalid version id: ../1.20.1");
  // The list is searched without regard to letter case; the file keeps the requested spelling.
  publish_version("1.20.1-Pre1", "5");
  // The list holds "Pre1" and the request says "pre1"; folder and file follow the request.
  ASSERT_TRUE(install("1.20.1-pre1"));
  EXPECT_TRUE(fs::exists(game_ / "versions/1.20.1-pre1/1.20.1-pre1.json"));
}

}  // namespace
}  // namespace fernwick::game::install
