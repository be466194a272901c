/*
 * Runs download_skin against a fake HTTP server and checks which outcome each kind of answer leads
 * to. The server is told per path what to reply, and the fixture folds the body's size or the
 * error's text into one string, so a single table holds successes and refusals alike. The request
 * log is read last, once the downloads have filled it.
 */
#include "skins/library/skin_download.h"

#include <gtest/gtest.h>

#include "skins/library/library_error.h"
#include "support/fake_http_server.h"
#include "support/run_async.h"
#include "support/temp_home.h"

namespace fernwick::skins::library {
namespace {

using test::FakeResponse;

class SkinDownloadTest : public test::SettingsHomeTest {
 protected:
  // Only LibraryError becomes text; an exception of another type escapes and fails the test.
  std::string download(const std::string& path) {
    try {
      return "ok:" + std::to_string(test::run_async(download_skin(server_.url(path))).size());
    } catch (const LibraryError& error) {
      return error.what();
    }
  }

  test::FakeHttpServer server_;
};

// One GET, no retry: a skin is at most what the service takes as an upload, and the body of a
// failed answer is never read.
TEST_F(SkinDownloadTest, AnswersTheBodyOrSaysWhyNot) {
  // The limit is inclusive: 524288 bytes pass, one more is refused.
  server_.on("GET", "/ok").reply(FakeResponse::text(200, std::string(kSkinDownloadLimit, 'x')));
  server_.on("GET", "/long")
      .reply(FakeResponse::text(200, std::string(kSkinDownloadLimit + 1, 'x')));
  // A single byte arrives under an announced length of 2000000000, so tooLarge has to come from
  // the header and not from counting the body.
  server_.on("GET", "/announced")
      .reply(FakeResponse::text(200, "x").with_header("Content-Length", "2000000000").cut_after(1));
  server_.on("GET", "/endless").reply(FakeResponse::endless_body(std::string(8192, 'e')));
  server_.on("GET", "/missing").reply(FakeResponse::text(404, std::string(5000000, 'm')));
  server_.on("GET", "/odd").reply(FakeResponse::status_only(599));
  server_.on("GET", "/busy").reply(FakeResponse::text(503, "busy"));
  const struct {
    std::string path;
    std::string outcome;
  } cases[] = {
      {"/ok", "ok:524288"},
      {"/long", "skins.error.tooLarge"},
      {"/announced", "skins.error.tooLarge"},
      {"/endless", "skins.error.tooLarge"},
      {"/missing", "HTTP 404 Not Found"},
      {"/odd", "HTTP 599 <unknown status code>"},
      {"/busy", "HTTP 503 Service Unavailable"},
  };
  for (const auto& c : cases) EXPECT_EQ(download(c.path), c.outcome) << c.path;
  EXPECT_EQ(server_.count("/busy"), 1u);
  // The download carries no Authorization header.
  EXPECT_EQ(server_.requests("/ok").at(0).header("Authorization"), std::nullopt);
}

TEST_F(SkinDownloadTest, AnAddressThatCannotBeReachedAnswersTheClientsText) {
  try {
    test::run_async(download_skin("not a url"));
    ADD_FAILURE() << "no failure";
  } catch (const LibraryError& error) {
    EXPECT_STREQ(error.what(), "builder error");
  }
}

}  // namespace
}  // namespace fernwick::skins::library
