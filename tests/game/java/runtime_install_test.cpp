// The runtime install against a loopback index: the fixed index address reaches the fake through
// the host map, which is read once per process (ctest runs every case in a process of its own).
#include "game/java/runtime_install.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/java/runtime_fetch.h"
#include "game/java/runtime_files.h"
#include "game/java/runtime_layout.h"
#include "net/http/sha1.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/run_async.h"

namespace fernwick::game::java {
namespace {

namespace fs = std::filesystem;
using fernwick::test::FakeHttpServer;
using fernwick::test::FakeResponse;
using fernwick::test::run_async;

constexpr const char* kComponent = "java-runtime-gamma";
constexpr const char* kLibrary = "library bytes\n";
// data/sample.lzma unpacks to these bytes.
constexpr const char* kJavaSha1 = "cabf1f7ebf51678dbe4cbfc8e58b8516ebbaeb2e";
constexpr std::uint64_t kJavaSize = 740;

/// A fake publisher of one runtime build, 17.0.8, with an executable packed as LZMA, a library,
/// a link to it, a folder, and an entry whose path would leave the runtime.
class RuntimeInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string origin = server_.url("/");
    origin.pop_back();
    ::setenv("FERNWICK_HOST_MAP", ("https://launchermeta.mojang.com=" + origin).c_str(), 1);
    const std::string packed = fernwick::test::read_file(FERNWICK_TEST_DATA "/data/sample.lzma");
    manifest_ = fmt::format(
        R"({{"files":{{)"
        R"("bin":{{"type":"directory"}},)"
        R"("bin/java":{{"type":"file","executable":true,"downloads":{{)"
        R"("lzma":{{"sha1":"{}","size":{},"url":"{}"}},"raw":{{"sha1":"{}","size":{},"url":"{}"}}}}}},)"
        R"("lib/libjsig.so":{{"type":"file","executable":false,"downloads":{{"raw":{{"sha1":"{}","size":{},"url":"{}"}}}}}},)"
        R"("lib/server/libjsig.so":{{"type":"link","target":"../libjsig.so"}},)"
        R"("../escape":{{"type":"file","downloads":{{"raw":{{"sha1":"{}","size":1,"url":"{}"}}}}}})"
        R"(}}}})",
        net::http::sha1_hex(packed), packed.size(), server_.url("/objects/java.lzma"), kJavaSha1,
        kJavaSize, server_.url("/objects/java"), net::http::sha1_hex(kLibrary),
        std::string(kLibrary).size(), server_.url("/objects/libjsig.so"), net::http::sha1_hex("x"),
        server_.url("/objects/escape"));
    server_.on("GET", kIndexPath).reply_with([this](const auto&) {
      if (index_fails_) return FakeResponse::text(404, "no");
      std::lock_guard lock(listed_mutex_);
      return FakeResponse::json(fmt::format(
          R"({{"linux":{{"{}":[{{"availability":{{"group":1,"progress":100}},)"
          R"("manifest":{{"sha1":"{}","size":{},"url":"{}"}},)"
          R"("version":{{"name":"17.0.8","released":"2023-08-01T00:00:00+00:00"}}}}]}}}})",
          listed_, net::http::sha1_hex(manifest_), manifest_.size(),
          server_.url("/manifest.json")));
    });
    server_.on("GET", "/manifest.json").reply_with([this](const auto&) {
      std::lock_guard lock(listed_mutex_);
      return FakeResponse::json(manifest_);
    });
    server_.on("GET", "/objects/java.lzma").reply(FakeResponse::text(200, packed));
    server_.on("GET", "/objects/escape").reply(FakeResponse::text(200, "x"));
  }

  std::expected<void, JavaRuntimeError> install(std::string hint = "17") {
    return run_async(install_java_runtime(kComponent, std::move(hint), game_.path(), nullptr));
  }

  fs::path root() const { return runtime_root(game_.path(), kComponent); }

  static constexpr const char* kIndexPath =
      "/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json";
  FakeHttpServer server_;
  fernwick::test::TempFolder game_;
  std::string manifest_;
  std::atomic<bool> index_fails_{false};
  std::mutex listed_mutex_;
  std::string listed_ = kComponent;  ///< the component name the index publishes a build under
};

TEST_F(RuntimeInstallTest, InstallsFilesModesAndLinksThenTheMarker) {
  server_.on("GET", "/objects/libjsig.so").reply(FakeResponse::text(200, kLibrary));
  const auto installed = install();
  ASSERT_TRUE(installed.has_value()) << installed.error().what();

  const auto java = fernwick::test::read_file(root() / "bin/java");
  EXPECT_EQ(net::http::sha1_hex(java), kJavaSha1);
  EXPECT_EQ(server_.count("/objects/java"), 0u);  // the packed form was fetched instead
  EXPECT_FALSE(fs::exists(root() / "bin/java.lzma"));
  const auto exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  EXPECT_EQ(fs::status(root() / "bin/java").permissions() & exec, exec);
  EXPECT_EQ(fs::status(root() / "lib/libjsig.so").permissions() & exec, fs::perms::none);
  EXPECT_EQ(fs::read_symlink(root() / "lib/server/libjsig.so"), "../libjsig.so");
  EXPECT_EQ(fernwick::test::read_file(root() / "lib/server/libjsig.so"), kLibrary);
  EXPECT_EQ(server_.count("/objects/escape"), 0u);
  EXPECT_FALSE(fs::exists(runtime_folder(game_.path(), kComponent) / "linux" / "escape"));
  EXPECT_TRUE(runtime_installed(game_.path(), kComponent));
  EXPECT_EQ(runtime_java_path(game_.path(), kComponent), root() / "bin/java");

  // Installed: the next run sends nothing.
  server_.clear_records();
  ASSERT_TRUE(install().has_value());
  EXPECT_EQ(server_.count(), 0u);
}

TEST_F(RuntimeInstallTest, ARunStoppedHalfWayIsCompletedByTheNext) {
  server_.on("GET", "/objects/libjsig.so")
      .reply(FakeResponse::text(404, "gone"))
      .reply(FakeResponse::text(200, kLibrary));
  const auto first = install();
  ASSERT_FALSE(first.has_value());
  EXPECT_STREQ(first.error().what(),
               "An unexpected error has ocurred. 1 file(s) failed to download or verify");
  EXPECT_FALSE(runtime_installed(game_.path(), kComponent));
  EXPECT_TRUE(fs::exists(root() / "bin/java.lzma"));  // kept, verified, for the next run

  const auto second = install();
  ASSERT_TRUE(second.has_value()) << second.error().what();
  EXPECT_TRUE(runtime_installed(game_.path(), kComponent));
  EXPECT_EQ(server_.count("/objects/java.lzma"), 1u);  // what had arrived is not fetched again
  EXPECT_EQ(net::http::sha1_hex(fernwick::test::read_file(root() / "bin/java")), kJavaSha1);
  EXPECT_EQ(fernwick::test::read_file(root() / "lib/libjsig.so"), kLibrary);
}

TEST_F(RuntimeInstallTest, AFileWithAnotherDigestIsAFailureAndNoMarker) {
  server_.on("GET", "/objects/libjsig.so").reply(FakeResponse::text(200, "tampered bytes\n"));
  const auto installed = install();
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error().kind(), JavaRuntimeError::Kind::UnknownError);
  EXPECT_FALSE(runtime_installed(game_.path(), kComponent));
}

TEST_F(RuntimeInstallTest, AHintWithoutItsMajorVersionIsUnavailable) {
  for (const char* hint : {"8", "21"}) {
    const auto installed = install(hint);
    ASSERT_FALSE(installed.has_value()) << hint;
    EXPECT_EQ(installed.error().kind(), JavaRuntimeError::Kind::JavaRuntimeUnavailable) << hint;
  }
  EXPECT_EQ(server_.count("/manifest.json"), 0u);
  EXPECT_FALSE(fs::exists(runtime_folder(game_.path(), kComponent)));
}

// The component name comes from a downloaded version file; an index that publishes a build under
// a name that is not one plain folder name must not place the runtime outside the game folder.
TEST_F(RuntimeInstallTest, AComponentThatIsNoPlainFolderNameIsRefusedUnfetched) {
  const fs::path outside = game_.path().parent_path() / (game_.path().filename().string() + "-x");
  for (const std::string& component :
       {"../../" + outside.filename().string(), std::string(".."), std::string("a/b"),
        std::string("a\\b"), outside.string(), std::string()}) {
    {
      std::lock_guard lock(listed_mutex_);
      listed_ = component;
    }
    server_.clear_records();
    const auto installed = run_async(install_java_runtime(component, "17", game_.path(), nullptr));
    ASSERT_FALSE(installed.has_value()) << component;
    EXPECT_EQ(installed.error().kind(), JavaRuntimeError::Kind::UnknownError) << component;
    EXPECT_NE(std::string(installed.error().what()).find("invalid Java runtime component"),
              std::string::npos)
        << installed.error().what();
    EXPECT_EQ(server_.count(), 0u) << component;
    EXPECT_FALSE(fs::exists(outside)) << component;
    EXPECT_FALSE(fs::exists(game_.path() / "runtime")) << component;
  }
  std::error_code ignored;
  fs::remove_all(outside, ignored);
}

// Each link's target stays below the root when read as text, but a target that climbs out of
// another link ("p/q" is the root itself) leaves it; later links are then made through it. Such
// links, and every entry below one, are refused; the rest of the runtime is installed.
TEST_F(RuntimeInstallTest, LinksThatClimbOutThroughOtherLinksAreRefused) {
  const std::string escaped = game_.path().filename().string() + "-escaped";
  std::string links =
      R"("p/q":{"type":"link","target":".."},"r1":{"type":"link","target":"p/q/.."})";
  for (int level = 1; level <= 4; ++level) {
    links += fmt::format(R"(,"r{0}/p/q":{{"type":"link","target":".."}})", level);
    links += fmt::format(R"(,"r{1}":{{"type":"link","target":"r{0}/p/q/.."}})", level, level + 1);
  }
  links += fmt::format(R"(,"r5/{}":{{"type":"link","target":"p"}})", escaped);
  {
    std::lock_guard lock(listed_mutex_);
    manifest_ = "{\"files\":{" + links + "}}";
  }
  const fs::path outside = game_.path().parent_path() / escaped;
  const auto installed = install();
  const bool escaped_link = fs::is_symlink(fs::symlink_status(outside));
  std::error_code ignored;
  fs::remove(outside, ignored);
  EXPECT_FALSE(escaped_link);
  ASSERT_TRUE(installed.has_value()) << installed.error().what();
  EXPECT_EQ(fs::read_symlink(root() / "p/q"), "..");
  for (const char* refused : {"r1", "r2", "r5"}) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(root() / refused))) << refused;
  }
  EXPECT_FALSE(
      fs::exists(fs::symlink_status(runtime_folder(game_.path(), kComponent) / "linux/p")));
}

// A hostile manifest's links each lead inside when made in path order ("a" before "z/z/z/z"
// exists), but once both are there "a" is the game folder. The first run fails at a link (a
// folder is in its place) and used to leave that chain; the next manifest writes below "a".
TEST_F(RuntimeInstallTest, AChainOfLinksLeftByAFailedRunIsNeverWrittenThrough) {
  const std::string escaped_bytes = "written through a link\n";
  server_.on("GET", "/objects/escaped").reply(FakeResponse::text(200, escaped_bytes));
  {
    std::lock_guard lock(listed_mutex_);
    manifest_ = R"({"files":{"a":{"type":"link","target":"z/z/z/z/../../../.."},)"
                R"("z/z/z/z":{"type":"link","target":"../../.."},)"
                R"("zz":{"type":"link","target":"z"}}})";
  }
  fs::create_directories(root() / "zz/kept");
  ASSERT_FALSE(install().has_value());
  EXPECT_FALSE(fs::exists(fs::symlink_status(root() / "a")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root() / "z/z/z/z")));

  {
    std::lock_guard lock(listed_mutex_);
    manifest_ = fmt::format(
        R"({{"files":{{"a/escaped":{{"type":"file","downloads":{{"raw":{{"sha1":"{}","size":{},"url":"{}"}}}}}}}}}})",
        net::http::sha1_hex(escaped_bytes), escaped_bytes.size(), server_.url("/objects/escaped"));
  }
  const auto second = install();
  ASSERT_TRUE(second.has_value()) << second.error().what();
  EXPECT_FALSE(fs::exists(game_.path() / "escaped"));
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(root() / "a")));
  EXPECT_EQ(fernwick::test::read_file(root() / "a/escaped"), escaped_bytes);
}

// The same chain seeded on disk, as an older version's failed install left it: the runtime's
// "lib" leads to the game folder and "bin/java" is a link to a file outside that has the
// published bytes. The install writes neither there nor changes the outside file's mode.
TEST_F(RuntimeInstallTest, LinksSeededInTheRuntimeAreReplacedNotFollowed) {
  server_.on("GET", "/objects/libjsig.so").reply(FakeResponse::text(200, kLibrary));
  const fs::path outside_java = game_.path() / "someones-java";
  fernwick::test::write_file(outside_java,
                             fernwick::test::read_file(FERNWICK_TEST_DATA "/data/sample.lzma"));
  fs::permissions(outside_java, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(root() / "bin");
  fs::create_directory_symlink("../../../..", root() / "lib");
  fs::create_symlink(outside_java, root() / "bin/java.lzma");
  fs::create_symlink(outside_java, root() / "bin/java.unpacking");

  const auto installed = install();
  ASSERT_TRUE(installed.has_value()) << installed.error().what();
  EXPECT_FALSE(fs::exists(game_.path() / "libjsig.so"));
  EXPECT_FALSE(fs::exists(game_.path() / "server"));
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(root() / "lib")));
  EXPECT_EQ(fernwick::test::read_file(root() / "lib/libjsig.so"), kLibrary);
  EXPECT_EQ(fernwick::test::read_file(outside_java),
            fernwick::test::read_file(FERNWICK_TEST_DATA "/data/sample.lzma"));
  EXPECT_EQ(fs::status(outside_java).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root() / "bin/java")));
  EXPECT_EQ(net::http::sha1_hex(fernwick::test::read_file(root() / "bin/java")), kJavaSha1);
}

TEST_F(RuntimeInstallTest, IndexFailureNamesTheRuntimeList) {
  index_fails_ = true;
  const auto builds = run_async(fetch_java_runtime_index(kComponent));
  ASSERT_FALSE(builds.has_value());
  EXPECT_NE(std::string(builds.error().what()).find("Java runtime list"), std::string::npos)
      << builds.error().what();
}

}  // namespace
}  // namespace fernwick::game::java
