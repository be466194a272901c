/*
 * Checks how ensure_authlib_injector treats a kept jar and a downloaded one against a pinned
 * SHA-256. Each case gets its own temporary folder and local HTTP server, optionally writes a kept
 * file, then runs the coroutine. The results are read from four places: the returned path, the
 * server's request count, the captured log and the file on disk. A second test covers a source
 * with an empty pin.
 */
#include "game/tools/authlib_injector.h"

#include <gtest/gtest.h>

#include "net/http/sha1.h"
#include "support/fake_http_server.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/run_async.h"

namespace fernwick::game::tools {
namespace {

namespace fs = std::filesystem;

// Starts with the four-byte signature of a zip entry, as a jar does. The pins are hashed from this
// string, so it can be changed without updating a digest.
const std::string kJar = std::string("PK\x03\x04", 4) + "the agent's classes";

bool logged(const test::LogCapture& captured, std::string_view part) {
  for (const auto& record : captured.records()) {
    if (record.text.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(AuthlibInjectorTest, OnlyThePinnedJarIsKeptAndHandedOn) {
  struct Case {
    const char* label;
    std::optional<std::string> kept;  // what is already on disk
    test::FakeResponse served;
    bool usable;
    const char* warning;
    bool fetched;
  };
  // The changed copy and the other jar still begin with kJar, signature included, so only the
  // digest can tell them apart. The error page and the three-byte answer fail earlier, as no jar
  // at all, and their warning gives the size: the page is 6 + 11 + 7 = 24 bytes.
  const Case cases[] = {
      {"the pinned copy is used without a request", kJar, test::FakeResponse::status_only(500),
       true, nullptr, false},
      {"no copy: the pinned download", std::nullopt, test::FakeResponse::text(200, kJar), true,
       nullptr, true},
      {"an empty copy is fetched again", std::string(), test::FakeResponse::text(200, kJar), true,
       nullptr, true},
      {"a changed copy is fetched again", kJar + "tampered", test::FakeResponse::text(200, kJar),
       true, "does not match its pinned SHA-256; fetching it again", true},
      {"an error page is no jar", std::nullopt,
       test::FakeResponse::text(200, "<html>maintenance</html>"), false,
       "did not return a jar (24 bytes)", true},
      {"three bytes are no jar", std::nullopt, test::FakeResponse::text(200, "PK\x03"), false,
       "did not return a jar (3 bytes)", true},
      {"another jar than the pinned one", std::nullopt,
       test::FakeResponse::text(200, kJar + "other"), false, "does not match its pinned SHA-256 (",
       true},
      {"the download fails", std::nullopt, test::FakeResponse::status_only(404), false,
       "download failed, playing without it", true},
  };
  for (const auto& c : cases) {
    test::TempFolder folder;
    test::FakeHttpServer server;
    server.on("GET", "/agent.jar").reply(c.served);
    const fs::path jar = folder / "tools" / "authlib-injector.jar";
    // An absent value means no file at all, while an empty string writes an empty file; the table
    // has a case for both.
    if (c.kept) test::write_file(jar, *c.kept);
    // Capturing starts just before the call, so the log holds what the call wrote.
    test::LogCapture captured;
    AgentSource source{{server.url("/agent.jar"), net::http::sha256_hex(kJar)}, jar};
    const auto agent = test::run_async(ensure_authlib_injector(std::move(source)));

    EXPECT_EQ(agent.has_value(), c.usable) << c.label;
    // Checks whether the server was asked, not how often.
    EXPECT_EQ(server.count("/agent.jar") > 0, c.fetched) << c.label;
    // A null warning means the log is not checked, not that it has to be empty.
    if (c.warning) {
      EXPECT_TRUE(logged(captured, c.warning)) << c.label;
    }
    if (c.usable) {
      EXPECT_EQ(*agent, jar) << c.label;
      EXPECT_EQ(test::read_file(jar), kJar) << c.label;
    } else if (c.kept) {
      EXPECT_EQ(test::read_file(jar), *c.kept) << c.label;
    } else {
      // A rejected or failed download must not leave its bytes at the final path.
      EXPECT_FALSE(fs::exists(jar)) << c.label;
    }
  }
}

TEST(AuthlibInjectorTest, WithoutAPinNothingIsTrusted) {
  test::TempFolder folder;
  test::FakeHttpServer server;
  server.on("GET", "/agent.jar").reply(test::FakeResponse::text(200, kJar));
  const fs::path jar = folder / "authlib-injector.jar";
  // The kept file and the served answer are both the right jar, so the empty pin alone is the
  // reason for refusing.
  test::write_file(jar, kJar);
  const auto agent =
      test::run_async(ensure_authlib_injector({{server.url("/agent.jar"), ""}, jar}));
  EXPECT_FALSE(agent.has_value());
}

}  // namespace
}  // namespace fernwick::game::tools
