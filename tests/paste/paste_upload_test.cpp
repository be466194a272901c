/*
 * Runs paste uploads against a local fake HTTP server and checks the request that each service
 * gets and the link or error that comes back. The fixture's upload helper drives one upload to its
 * end and turns a PasteError into text, so that tables of cases can compare plain strings.
 * Built-in addresses are checked on the planned request instead, with nothing sent.
 */
#include "paste/paste_upload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "support/fake_http_server.h"

namespace fernwick::paste {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using test::FakeHttpServer;
using test::FakeResponse;

// The upload against a fake paste service standing in for every selector.
class PasteUploadTest : public ::testing::Test {
 protected:
  // The URL, or the error text prefixed with "error: ".
  std::string upload(std::string service, std::string content,
                     std::optional<std::string> api_url = std::nullopt) {
    // Without an explicit address, each service is pointed at the fake server. The closing slash
    // matters, because paths are appended to the address as they are.
    if (!api_url) api_url = server_.url("/");
    asio::io_context io;
    auto done = asio::co_spawn(
        io, upload_log(PasteSettings{std::move(service), api_url}, std::move(content), 5s),
        asio::use_future);
    // Returns once the upload has finished, so the future is ready and get() doesn't block. It
    // rethrows what the upload threw; anything but a PasteError goes on and fails the test.
    io.run();
    try {
      return done.get();
    } catch (const PasteError& e) {
      return std::string("error: ") + e.what();
    }
  }

  FakeHttpServer server_;
};

TEST_F(PasteUploadTest, EachServiceGetsItsRequestAndGivesItsLink) {
  server_.on("POST", "/1/log")
      .reply(FakeResponse::json(R"({"url":"https://mclo.gs/Ab1","id":"Ab1"})"));
  server_.on("POST", "/documents").reply(FakeResponse::json(R"({"key":"xyz"})"));
  // The reply has spaces in front and a newline behind, and the link expected below has neither.
  server_.on("POST", "/").reply(FakeResponse::text(201, "  https://paste.rs/Qw\n"));

  EXPECT_EQ(upload("mclo.gs", "\n\nline one\nline two & more"), "https://mclo.gs/Ab1");
  const auto log = server_.requests("/1/log").back();
  // Form encoding: each newline becomes %0A, a space becomes + and the ampersand %26, which would
  // otherwise start a new field. The leading blank lines are kept.
  EXPECT_EQ(log.body, "content=%0A%0Aline+one%0Aline+two+%26+more");
  EXPECT_EQ(log.header("Content-Type"), "application/x-www-form-urlencoded");

  // This service uses the same path and reply format as mclo.gs, hence the second request counted
  // there.
  EXPECT_EQ(upload("paste.fernwick.app", "x"), "https://mclo.gs/Ab1");
  EXPECT_EQ(server_.count("/1/log"), 2u);

  // Here the reply holds only a key, and the link is the configured address with the key added.
  EXPECT_EQ(upload("hastebin", "log text"), server_.url("/xyz"));
  const auto document = server_.requests("/documents").back();
  EXPECT_EQ(document.body, "log text");
  EXPECT_EQ(document.header("Content-Type"), std::nullopt);

  EXPECT_EQ(upload("paste.rs", "log text"), "https://paste.rs/Qw");
  const auto drop = server_.requests("/").back();
  EXPECT_EQ(drop.body, "log text");
  EXPECT_EQ(drop.header("Content-Type"), "text/plain");
}

TEST_F(PasteUploadTest, TheConfiguredAddressIsUsedExactlyAsStored) {
  server_.on("POST", "/basedocuments").reply(FakeResponse::json(R"({"key":"k1"})"));
  // No slash is put in between: "/base" plus "documents" gives "/basedocuments", and the key k1
  // gives "/basek1".
  EXPECT_EQ(upload("hastebin", "x", server_.url("/base")), server_.url("/basek1"));
  server_.on("POST", "/drop").reply(FakeResponse::text(200, "https://paste.rs/d"));
  EXPECT_EQ(upload("paste.rs", "x", server_.url("/drop")), "https://paste.rs/d");
}

TEST_F(PasteUploadTest, OnlyASuccessfulAnswerWithAWebAddressIsALink) {
  struct Case {
    std::string service;
    std::string path;
    FakeResponse reply;
    std::string expected;
  };
  // A missing, null, empty or non-web address means that no URL was returned. A value of the wrong
  // type, a repeated field or a body that isn't JSON is a decoding error, while a one-element
  // array is read as the url field. An error status wins even when the body holds a good link.
  // "Hastebin" and the empty name match no selector, so they take the log path under the label
  // "pastebin".
  const std::vector<Case> cases = {
      {"mclo.gs", "/1/log", FakeResponse::json(R"({"url":"https://mclo.gs/x"})", 500),
       "error: mclo.gs answered with status 500 Internal Server Error"},
      {"mclo.gs", "/1/log", FakeResponse::json("{}"), "error: mclo.gs did not return a URL"},
      {"mclo.gs", "/1/log", FakeResponse::json(R"({"url":null})"),
       "error: mclo.gs did not return a URL"},
      {"mclo.gs", "/1/log", FakeResponse::json(R"({"url":""})"),
       "error: mclo.gs did not return a URL"},
      {"mclo.gs", "/1/log", FakeResponse::json(R"j({"url":"javascript:alert(1)"})j"),
       "error: mclo.gs did not return a URL"},
      {"mclo.gs", "/1/log", FakeResponse::json(R"({"url":7})"),
       "error: error decoding response body"},
      {"mclo.gs", "/1/log", FakeResponse::json(R"("https://mclo.gs/x")"),
       "error: error decoding response body"},
      {"mclo.gs", "/1/log", FakeResponse::text(200, "<html>"),
       "error: error decoding response body"},
      {"mclo.gs", "/1/log",
       FakeResponse::json(R"({"url":"https://mclo.gs/a","url":"https://mclo.gs/b"})"),
       "error: error decoding response body"},
      {"mclo.gs", "/1/log", FakeResponse::json(R"(["https://mclo.gs/one"])"),
       "https://mclo.gs/one"},
      {"Hastebin", "/1/log", FakeResponse::json("{}"), "error: pastebin did not return a URL"},
      {"", "/1/log", FakeResponse::json(R"({"url":"ftp://x/y"})"),
       "error: pastebin did not return a URL"},
      {"hastebin", "/documents", FakeResponse::json(R"({"key":7})"),
       "error: hastebin did not return a key"},
      {"hastebin", "/documents", FakeResponse::json(R"({"key":""})"),
       "error: hastebin did not return a key"},
      {"hastebin", "/documents", FakeResponse::text(200, "oops"),
       "error: error decoding response body"},
      {"hastebin", "/documents", FakeResponse::json(R"({"key":"k"})", 404),
       "error: hastebin answered with status 404 Not Found"},
      {"paste.rs", "/", FakeResponse::text(200, ""), "error: paste.rs did not return a URL"},
      {"paste.rs", "/", FakeResponse::text(200, "  \n"), "error: paste.rs did not return a URL"},
      {"paste.rs", "/", FakeResponse::text(200, "Rate limited, try later"),
       "error: paste.rs did not return a URL"},
      {"paste.rs", "/", FakeResponse::text(503, "https://paste.rs/x"),
       "error: paste.rs answered with status 503 Service Unavailable"},
  };
  for (const Case& c : cases) {
    server_.on("POST", c.path).reply(c.reply);
    EXPECT_EQ(upload(c.service, "text"), c.expected) << c.service << " " << c.path;
  }
}

TEST_F(PasteUploadTest, TheFileDropReplyIsReadInTheEncodingItDeclares) {
  const std::string url = "https://paste.rs/Qw";
  // Widens each ASCII character to two bytes: "h" becomes 68 00 in little-endian order and 00 68
  // in big-endian.
  auto utf16 = [&](bool big_endian) {
    std::string out;
    for (char c : "  " + url + "\n") {
      out += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return out;
  };
  struct Case {
    std::string name;
    std::string body;
    std::string content_type;
  };
  // A byte order mark wins over the header, as in the second row, where the header claims utf-8.
  // Charset names match in either case and with or without quotes, and an unknown one still yields
  // the link.
  const std::vector<Case> cases = {
      {"UTF-8 mark", "\xEF\xBB\xBF" + url, "text/plain"},
      {"UTF-16LE mark", "\xFF\xFE" + utf16(false), "text/plain; charset=utf-8"},
      {"UTF-16BE mark", "\xFE\xFF" + utf16(true), "text/plain"},
      {"UTF-16LE charset", utf16(false), "text/plain; Charset=\"UTF-16LE\""},
      {"UTF-16BE charset", utf16(true), "text/plain;charset=utf-16be"},
      {"other charset", url, "text/plain; charset=ISO-8859-1"},
      {"unknown charset", url, "text/plain; charset=klingon"},
  };
  for (const Case& c : cases) {
    server_.on("POST", "/")
        .reply(FakeResponse::text(200, c.body).with_header("Content-Type", c.content_type));
    EXPECT_EQ(upload("paste.rs", "text"), url) << c.name;
  }
}

TEST(PlanPaste, EachSelectorHasItsBuiltInAddress) {
  struct Case {
    std::string service;
    std::string url;
    std::string label;
  };
  const std::vector<Case> cases = {
      {std::string(kLogPasteService), "https://api.mclo.gs/1/log", "mclo.gs"},
      {"hastebin", "https://hastebin.com/documents", "hastebin"},
      {std::string(kFileDropService), "https://paste.rs/", "paste.rs"},
      {std::string(kFurtherPasteService), "https://paste.fernwick.app/1/log", "pastebin"},
      {"Hastebin", "https://api.mclo.gs/1/log", "pastebin"},
      {"", "https://api.mclo.gs/1/log", "pastebin"},
  };
  for (const Case& c : cases) {
    // Only builds the request, so the real addresses can be checked without any network traffic.
    const PastePlan plan = plan_paste(PasteSettings{c.service, std::nullopt}, "x", 5s);
    EXPECT_EQ(plan.request.url, c.url) << c.service;
    EXPECT_EQ(plan.request.method, "POST") << c.service;
    EXPECT_EQ(plan.label, c.label) << c.service;
  }
  EXPECT_EQ(PasteSettings{}.service, kLogPasteService);
}

TEST_F(PasteUploadTest, NothingIsSentForBlankTextOrAnUnusableAddress) {
  // The last three bytes are U+3000, the ideographic space in UTF-8, so blank is meant in the
  // Unicode sense and not just for ASCII.
  EXPECT_EQ(upload("mclo.gs", " \t\r\n\xE3\x80\x80"), "error: Нечего выгружать");
  EXPECT_EQ(server_.count(), 0u);
  EXPECT_EQ(upload("mclo.gs", "x", "not a url/"), "error: builder error");
  // Relies on nothing listening on port 1 of the local machine: the connection fails, and the
  // error names the full address.
  EXPECT_EQ(upload("paste.rs", "x", "http://127.0.0.1:1/"),
            "error: error sending request for url (http://127.0.0.1:1/)");
}

}  // namespace
}  // namespace fernwick::paste
