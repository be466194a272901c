/*
 * Checks how a request path from the page becomes a file of the embedded, Brotli-compressed page.
 * The path is percent-decoded, looked up in a PageFileMap and, if absent, tried under fallback
 * names that end with the index; the file found is decompressed and given a content type. Most
 * tests use a small map built by the fixture, while the EmbeddedPage tests read the real one and
 * compare its script digests with digests computed here.
 */
#include "shell/page_request.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/log.h"
#include "shell/page_file_map.h"
#include "support/log_capture.h"

namespace fernwick::shell {
namespace {

std::vector<unsigned char> compress(const std::string& content) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(content.size()) + 64);
  // Goes in as the room available in the buffer and comes back as the number of bytes written, to
  // which the buffer is then cut.
  size_t size = out.size();
  BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, content.size(),
                        reinterpret_cast<const uint8_t*>(content.data()), &size, out.data());
  out.resize(size);
  return out;
}

const std::string kIndex = "<!DOCTYPE html>\n<html><body>index</body></html>";
const std::string kConsole = "\n  <!doctype html><title>console</title>";
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\x07');
const std::string kGif = "GIF89a" + std::string(20, 'x');
// The explicit length is needed because the first byte is NUL; built from the bare literal, the
// string would be empty.
const std::string kFont = std::string("\x00\x01\x00\x00\x00", 5) + "font";

// A small map in the same form as the generated one: sorted keys, one stream per file.
class PageFixture : public ::testing::Test {
 protected:
  PageFixture()
      : streams_{compress("console.log('main');"),
                 compress(kFont),
                 compress("body{}"),
                 compress(kGif),
                 compress(kPng),
                 compress("<p>docs</p>"),
                 compress(kConsole),
                 compress(kIndex)},
        files_{{{"/assets/a-b.js", streams_[0]},
                {"/assets/font.ttf", streams_[1]},
                {"/assets/g.css", streams_[2]},
                {"/assets/spin.gif", streams_[3]},
                {"/assets/x.png", streams_[4]},
                {"/docs/index.html", streams_[5]},
                {"/console.html", streams_[6]},
                {"/index.html", streams_[7]}}} {
    // The list above is not in order, as "/docs/index.html" stands before "/console.html". After
    // sorting, positions in files_ no longer match those in streams_, so a test has to find a file
    // by its path.
    std::ranges::sort(files_, {}, &PageFile::path);
  }

  PageResponse resolve(std::string_view path) {
    const PageFileMap map(files_, {});
    auto response = resolve_page_request(map, path);
    EXPECT_TRUE(response.has_value()) << path;
    // The expectation above does not stop the test, so a missing response is replaced by an empty
    // one instead of being read.
    return response.value_or(PageResponse{});
  }

  // Must stay declared before files_: members are initialized in declaration order, and the
  // initializer of files_ reads these streams.
  std::vector<std::vector<unsigned char>> streams_;
  std::vector<PageFile> files_;
};

TEST_F(PageFixture, ResolvesPathsAndFallsBackToTheIndex) {
  struct Case {
    std::string_view path;
    std::string_view key;
    std::string_view type;
  };
  // The name is tried as it stands, then with ".html", then with "/index.html", and last as the
  // index. So "/docs" misses "docs.html" and finds "docs/index.html". The type belongs to the file
  // served, not the one asked for, which is why "/favicon.ico" gives text/html. Lookup respects
  // case, and "%ZZ" stays as it is because it is no valid escape.
  const Case cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/console.html", "/console.html", "text/html"},
      {"/console", "/console.html", "text/html"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/docs/", "/docs/index.html", "text/html"},
      {"/assets/a-b.js", "/assets/a-b.js", "text/javascript"},
      {"/assets/a%2Db.js", "/assets/a-b.js", "text/javascript"},
      {"/assets/a%2db.js", "/assets/a-b.js", "text/javascript"},
      {"/assets//a-b.js", "/assets/a-b.js", "text/javascript"},
      {"/assets/g.css", "/assets/g.css", "text/css"},
      {"/assets/x.png", "/assets/x.png", "image/png"},
      {"/assets/spin.gif", "/assets/spin.gif", "image/gif"},
      {"/assets/font.ttf", "/assets/font.ttf", "application/font-sfnt"},
      {"/favicon.ico", "/index.html", "text/html"},
      {"/assets/", "/index.html", "text/html"},
      {"/Console.html", "/index.html", "text/html"},
      {"/ASSETS/a-b.js", "/index.html", "text/html"},
      {"/../index.html", "/index.html", "text/html"},
      {"/assets/%ZZ", "/index.html", "text/html"},
  };
  for (const auto& c : cases) {
    const auto response = resolve(c.path);
    EXPECT_EQ(response.key, c.key) << c.path;
    EXPECT_EQ(response.content_type, c.type) << c.path;
  }
  EXPECT_EQ(resolve("/").body, kIndex);
  EXPECT_EQ(resolve("/assets/x.png").body, kPng);
}

TEST_F(PageFixture, EachFallbackIsLoggedWithTheDecodedName) {
  auto& logger = log::logger("shell::page");
  // Fallbacks are logged at debug level, so the level is lowered for these requests and set back
  // to info afterwards, because other tests share the logger.
  logger.set_level(spdlog::level::debug);
  test::LogCapture log;
  EXPECT_EQ(resolve("/no%20such/").key, "/index.html");
  EXPECT_EQ(resolve("/console").key, "/console.html");
  logger.set_level(spdlog::level::info);
  std::vector<std::string> lines;
  for (const auto& record : log.records()) lines.push_back(record.level + " " + record.text);
  // The first request misses three times and ends at the index, giving three lines; the second
  // finds "console.html" at its first fallback, giving one. Names appear decoded and without their
  // outer slashes.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "debug Asset `no such` not found; fallback to no such.html",
                       "debug Asset `no such` not found; fallback to no such/index.html",
                       "debug Asset `no such` not found; fallback to index.html",
                       "debug Asset `console` not found; fallback to console.html",
                   }));
}

TEST_F(PageFixture, MissingIndexFailsTheRequestAndDamagedStreamsCountAsMissing) {
  // Changes only this test's copy, as each test gets a newly built fixture. With the index gone
  // the last fallback fails too, and only then is there no response.
  files_.erase(std::ranges::find(files_, "/index.html", &PageFile::path));
  const PageFileMap without_index(files_, {});
  EXPECT_FALSE(resolve_page_request(without_index, "/nothing").has_value());

  // Cutting the last two bytes leaves an unfinished Brotli stream. The lookup then reports no
  // file, so the request goes on through the fallbacks to the index rather than failing.
  const std::vector<unsigned char> damaged(streams_[2].begin(), streams_[2].end() - 2);
  const PageFile broken[] = {{"/a.css", damaged}, {"/index.html", streams_[7]}};
  const PageFileMap map(broken, {});
  EXPECT_FALSE(map.get_file("/a.css").has_value());
  EXPECT_EQ(resolve_page_request(map, "/a.css")->key, "/index.html");
}

TEST(PercentDecode, DecodesEscapesAndReplacesInvalidUtf8) {
  // Unfinished or non-hex escapes are left as typed. Bytes that are not valid UTF-8 become U+FFFD,
  // whether escaped or raw. "%ED%A0%80" would encode a surrogate, which UTF-8 forbids, so each of
  // its three bytes is replaced separately.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/a%20b", "/a b"},
      {"%41%62", "Ab"},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%g1", "%g1"},
      {"%C3%A9", "\xC3\xA9"},
      {"%FF", "\xEF\xBF\xBD"},
      {"%C3", "\xEF\xBF\xBD"},
      {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"get_build_time", "get_build_time"},
      {"plugin:a|b", "plugin:a|b"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"raw\xFF", "raw\xEF\xBF\xBD"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode_lossy(in), out) << in;
}

// Leading blanks and letter case do not matter to a tag, but the tag name has to be complete:
// "<html" and "<htmlx>" are not recognized, so the extension decides. If neither content nor
// extension is known, the result is application/octet-stream.
TEST(ContentType, SniffsContentBeforeTheExtension) {
  EXPECT_EQ(content_type_for("  <HTML lang=en>", "x.js"), "text/html");
  EXPECT_EQ(content_type_for("<html", "x.js"), "text/javascript");
  EXPECT_EQ(content_type_for("<htmlx>", "x.css"), "text/css");
  EXPECT_EQ(content_type_for("<p>text", "page"), "text/html");
  EXPECT_EQ(content_type_for("plain", "page.html"), "text/html");
  EXPECT_EQ(content_type_for("\xFF\xD8\xFF\xE0", "photo"), "image/jpeg");
  EXPECT_EQ(content_type_for("data", "blob.bin"), "application/octet-stream");
}

TEST(EmbeddedPage, EveryFileDecompressesAndTheEntryPagesExist) {
  const auto& map = embedded_page_files();
  ASSERT_FALSE(map.files().empty());
  for (const auto& file : map.files()) {
    EXPECT_TRUE(map.get_file(file.path).has_value()) << file.path;
  }
  // An assertion rather than an expectation, because the title check below dereferences the
  // result.
  ASSERT_TRUE(map.get_file("/index.html").has_value());
  EXPECT_TRUE(map.get_file("/console.html").has_value());
  EXPECT_NE(map.get_file("/index.html")->find("<title>Fernwick</title>"), std::string::npos);
}

// Builds the quoted form a Content-Security-Policy uses for a script hash. EVP_EncodeBlock returns
// the length without the NUL it appends, so the 32-byte digest gives 44 characters, and 45 of the
// 64 bytes are used.
std::string sha256_source(const std::string& content) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(content.data(), content.size(), digest, &length, EVP_sha256(), nullptr);
  unsigned char encoded[64] = {};
  const int size = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
  return "'sha256-" + std::string(reinterpret_cast<char*>(encoded), size) + "'";
}

// One digest per script, of its decompressed content, in the order of the file names compared
// without regard to case.
TEST(EmbeddedPage, ScriptDigestsMatchTheScriptsInFileNameOrder) {
  const auto& map = embedded_page_files();
  std::vector<std::pair<std::string, std::string>> scripts;
  for (const auto& file : map.files()) {
    if (!file.path.ends_with(".js")) continue;
    std::string name(file.path.substr(file.path.rfind('/') + 1));
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char may hold.
    std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
    scripts.emplace_back(name, sha256_source(map.get_file(file.path).value_or("")));
  }
  ASSERT_FALSE(scripts.empty());
  // Sorts by name alone; being stable, it keeps scripts of equal lower-cased name in the map's
  // order instead of ordering them by digest.
  std::ranges::stable_sort(scripts, {}, &std::pair<std::string, std::string>::first);
  std::vector<std::string> expected;
  for (const auto& script : scripts) expected.push_back(script.second);
  EXPECT_EQ(map.script_hashes(), expected);
  // The opening quote and "sha256-" take 8 characters, the Base64 digest 44 and the closing quote
  // 1, which makes 53.
  for (const auto& hash : map.script_hashes()) EXPECT_EQ(hash.size(), 53u) << hash;
}

}  // namespace
}  // namespace fernwick::shell
