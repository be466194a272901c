/*
 * Installs one component into a temporary game folder, with a fake HTTP server in place of the
 * metadata service and the library host. The path under test goes from an optional version lookup
 * in index.json, through the version's metadata and its cached copy, to the library downloads.
 * Each step is checked both by the files left on disk and by the requests the server recorded.
 * Once component.json exists it decides everything, so several tests are about what may be written
 * there.
 */
#include "game/components/component_install.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "net/http/sha1.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/run_async.h"

namespace fernwick::game::components {
namespace {

namespace fs = std::filesystem;
using fernwick::test::FakeHttpServer;
using fernwick::test::FakeResponse;
using fernwick::test::run_async;
using install::ClientDownloaderError;

// Nine bytes long, which is the size that meta() declares; the two must change together or the
// download no longer matches its metadata.
constexpr const char* kJar = "jar bytes";

class ComponentInstallTest : public ::testing::Test {
 protected:
  // Builds a request and waits for the asynchronous install to finish. A nullopt version means
  // that the service's index has to choose one.
  std::expected<void, ClientDownloaderError> install(std::optional<std::string> version,
                                                     std::string uid = "net.example") {
    // Two trailing slashes: both go before the addresses are formed.
    ComponentRequest request{std::move(uid), std::move(version), server_.url("/v1//"), {}};
    return run_async(install_components(std::move(request), nullptr, game_.path()));
  }

  // Metadata with one library whose hash and size match kJar. The artifact has no "path", so its
  // place on disk has to be derived from the address: /jars/lib-1.jar becomes
  // libraries/jars/lib-1.jar.
  std::string meta(std::string_view jar_path = "/jars/lib-1.jar") const {
    return R"({"formatVersion":1,"uid":"net.example","version":"2","libraries":[{"name":"net.example:lib:1","downloads":{"artifact":{"url":")" +
           server_.url(jar_path) + R"(","sha1":")" + net::http::sha1_hex(kJar) +
           R"(","size":9}}}]})";
  }

  // The path holds the uid but not the version, so one cached file answers for whichever version
  // is requested later.
  fs::path cached() const { return game_.path() / "components" / "net.example" / "component.json"; }

  FakeHttpServer server_;
  fernwick::test::TempFolder game_;
};

TEST_F(ComponentInstallTest,
       WithoutAVersionTheLastListedOneIsFetchedCachedAndItsLibrariesDownloaded) {
  // The order 1, 3, 2 tells "last listed" apart from "highest": version 2 must be chosen, and
  // 3.json has no reply set up.
  server_.on("GET", "/v1/net.example/index.json")
      .reply(
          FakeResponse::json(R"({"versions":[{"version":"1"},{"version":"3"},{"version":"2"}]})"));
  server_.on("GET", "/v1/net.example/2.json").reply(FakeResponse::json(meta()));
  server_.on("GET", "/jars/lib-1.jar").reply(FakeResponse::text(200, kJar));

  const auto installed = install(std::nullopt);
  ASSERT_TRUE(installed.has_value()) << installed.error().what();
  EXPECT_EQ(server_.requests()[0].path, "/v1/net.example/index.json");
  // The cached text is the normalised document, not the bytes received: "uid" has become "id",
  // "formatVersion" is gone, and the main class and both times are filled in. Keys are sorted and
  // indented by two spaces.
  EXPECT_EQ(fernwick::test::read_file(cached()),
            "{\n  \"id\": \"net.example\",\n  \"libraries\": [\n    {\n      \"downloads\": {\n"
            "        \"artifact\": {\n          \"sha1\": \"" +
                net::http::sha1_hex(kJar) + "\",\n          \"size\": 9,\n          \"url\": \"" +
                server_.url("/jars/lib-1.jar") +
                "\"\n        }\n      },\n      \"name\": \"net.example:lib:1\"\n    }\n  ],\n"
                "  \"mainClass\": \"\",\n  \"releaseTime\": \"1970-01-01T00:00:00+00:00\",\n"
                "  \"time\": \"1970-01-01T00:00:00+00:00\",\n  \"version\": \"2\"\n}");
  EXPECT_EQ(fernwick::test::read_file(game_.path() / "libraries" / "jars" / "lib-1.jar"), kJar);

  // Cached: no request, whatever version is asked for now.
  server_.clear_records();
  // No reply is set up for 9.json, so this can succeed only by using the cached version 2.
  ASSERT_TRUE(install("9").has_value());
  EXPECT_EQ(server_.count("/v1/net.example/index.json") + server_.count("/v1/net.example/9.json"),
            0u);
}

TEST_F(ComponentInstallTest, AGivenVersionIsOneRequest) {
  server_.on("GET", "/v1/net.example/2.json").reply(FakeResponse::json(R"({"uid":"net.example"})"));
  ASSERT_TRUE(install("2").has_value());
  // One request in total means that index.json is not consulted when the version is known.
  EXPECT_EQ(server_.requests().size(), 1u);
  EXPECT_FALSE(fs::exists(game_.path() / "libraries"));  // nothing to download
}

TEST_F(ComponentInstallTest, FailuresSayWhatWentWrongAndCacheNothingUnsound) {
  // An index that can be read but lists nothing leaves no version to pick, and must give an error
  // that names the component.
  server_.on("GET", "/v1/net.example/index.json").reply(FakeResponse::json(R"({"versions":[]})"));
  auto failed = install(std::nullopt);
  ASSERT_FALSE(failed.has_value());
  EXPECT_STREQ(failed.error().what(),
               "An unexpected error has ocurred. No versions found for component net.example");

  // A JSON error page is not metadata: only a 2xx answer is cached.
  server_.on("GET", "/v1/net.example/2.json").reply(FakeResponse::json(R"({"error":"busy"})", 503));
  failed = install("2");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind(), ClientDownloaderError::Kind::Request);
  EXPECT_FALSE(fs::exists(cached()));

  // The uid becomes a folder name below components, so one that climbs out with ".." has to be
  // refused, and the message must quote it.
  failed = install("2", "../escape");
  ASSERT_FALSE(failed.has_value());
  EXPECT_NE(std::string(failed.error().what()).find("../escape"), std::string::npos);
}

// A 200 whose JSON is not a component's metadata would be kept for good (a cache is never asked
// again) and the launch would skip the component every time: it is refused and nothing is kept.
TEST_F(ComponentInstallTest, A200ThatIsNoMetadataIsRefusedAndNotCached) {
  // All five bodies parse as JSON but have the wrong shape: an array, a string, "libraries" that
  // is not a list, a numeric main class and a numeric library name.
  for (const char* body :
       {R"([])", R"("maintenance")", R"({"libraries":"none"})",
        R"({"uid":"net.example","mainClass":5})", R"({"libraries":[{"name":7}]})"}) {
    server_.on("GET", "/v1/net.example/2.json").reply(FakeResponse::json(body));
    const auto failed = install("2");
    ASSERT_FALSE(failed.has_value()) << body;
    EXPECT_TRUE(std::string(failed.error().what())
                    .starts_with("An unexpected error has ocurred. Failed to fetch component "
                                 "meta for net.example 2: "))
        << failed.error().what();
    EXPECT_FALSE(fs::exists(cached())) << body;
  }
  // After five refusals a good answer for the same version installs normally, so a refusal leaves
  // nothing behind that blocks a later try.
  server_.on("GET", "/v1/net.example/2.json").reply(FakeResponse::json(meta()));
  server_.on("GET", "/jars/lib-1.jar").reply(FakeResponse::text(200, kJar));
  const auto installed = install("2");
  ASSERT_TRUE(installed.has_value()) << installed.error().what();
  EXPECT_TRUE(fs::exists(cached()));
}

TEST_F(ComponentInstallTest, ALibraryThatFailsFailsTheComponent) {
  // No reply is set up for the jar, so the metadata succeeds and only the library download fails.
  server_.on("GET", "/v1/net.example/2.json").reply(FakeResponse::json(meta("/jars/missing.jar")));
  const auto failed = install("2");
  ASSERT_FALSE(failed.has_value());
  EXPECT_STREQ(failed.error().what(),
               "An unexpected error has ocurred. 1 file(s) failed to download or verify");
  // Metadata is therefore written before the libraries are fetched, and a failed download does not
  // remove it.
  EXPECT_TRUE(fs::exists(cached()));  // the next launch reads it instead of asking again
}

TEST_F(ComponentInstallTest, AnUnreadableCacheFailsEveryTimeAndStays) {
  fernwick::test::write_file(cached(), "{not json");
  // The second run shows that the first neither repaired nor deleted the file; otherwise it would
  // have gone to the server and failed with another message.
  for (int run = 0; run < 2; ++run) {
    const auto failed = install("2");
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(std::string(failed.error().what())
                    .starts_with("An unexpected error has ocurred. Failed to parse existing "
                                 "component meta for net.example: "))
        << failed.error().what();
  }
  EXPECT_EQ(fernwick::test::read_file(cached()), "{not json");
  EXPECT_EQ(server_.requests().size(), 0u);
}

}  // namespace
}  // namespace fernwick::game::components
