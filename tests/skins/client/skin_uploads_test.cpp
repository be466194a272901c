/*
 * Drives the skin and cape uploads and resets against a fake skin service and compares what
 * arrives there with what the caller gets back. The fake server records the requests for checks of
 * form parts, order and count. The tests also pin the checks that come before any request, the
 * retry rule and the purge of cached images.
 */
#include "skins/client/skin_uploads.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "serde/json.h"
#include "skins/cache/player_image_cache.h"
#include "skins/client/skins_error.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/png_pictures.h"
#include "support/run_async.h"
#include "support/skins_home.h"

namespace fernwick::skins::client {
namespace {

namespace fs = std::filesystem;
using test::FakeResponse;
using test::FakeSkinService;

class SkinUploadsTest : public test::SkinsHomeTest {
 protected:
  // An awaitable does nothing until it is run, so even the checks made at the start of a call
  // throw inside this try. An exception that isn't an Error passes through and fails the test.
  template <class T>
  std::string outcome(boost::asio::awaitable<T> call) {
    try {
      return serde::to_json(test::run_async(std::move(call)));
    } catch (const Error& error) {
      return error.what();
    }
  }

  std::string file(const std::string& name, std::string bytes) {
    test::write_file(home() / name, bytes);
    return (home() / name).string();
  }

  // The model is "classic" even after the upload that sends "slim", so this record says nothing
  // about the model sent; the form parts are compared for that.
  std::string me(std::optional<std::string> skin, std::optional<std::string> cape) {
    return test::skin_record(FakeSkinService::kMeId, "nick", skin, "classic", cape);
  }
};

TEST_F(SkinUploadsTest, UploadsAreMultipartFormsOfModelThenFile) {
  const std::string skin = test::png_file(test::skin_picture(64, 64));
  EXPECT_EQ(outcome(upload_skin_impl(file("chosen.PNG", skin), "slim")),
            me("http://127.0.0.1:1/texture/uploaded-skin", std::nullopt));
  // Whatever the file is called or holds, it goes as skin.png / cape.png of type image/png.
  EXPECT_EQ(
      outcome(upload_cape_impl(file("photo.jpg", "\xff\xd8\xff jpeg"))),
      me("http://127.0.0.1:1/texture/uploaded-skin", "http://127.0.0.1:1/texture/uploaded-cape"));
  // An empty file and an empty model are passed on as they are, and the record still names the
  // skin and cape of the earlier uploads.
  EXPECT_EQ(
      outcome(upload_skin_impl(file("empty.png", ""), "")),
      me("http://127.0.0.1:1/texture/uploaded-skin", "http://127.0.0.1:1/texture/uploaded-cape"));
  const auto requests = skins_.server.requests();
  ASSERT_EQ(requests.size(), 3u);
  // A model part carries neither a file name nor a content type, and it has to come before the
  // file, as the parts are compared by position.
  const struct {
    std::string target;
    std::vector<test::FormPart> parts;
  } expected[] = {
      {"/api/v1/skins/public/skins/me/skin",
       {{"model", std::nullopt, std::nullopt, "slim"}, {"file", "skin.png", "image/png", skin}}},
      {"/api/v1/skins/public/skins/me/cape",
       {{"file", "cape.png", "image/png", "\xff\xd8\xff jpeg"}}},
      {"/api/v1/skins/public/skins/me/skin",
       {{"model", std::nullopt, std::nullopt, ""}, {"file", "skin.png", "image/png", ""}}},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(requests[i].method, "POST");
    EXPECT_EQ(requests[i].target, expected[i].target);
    EXPECT_EQ(requests[i].header("Authorization"), "Bearer svc-access-token");
    const auto type = requests[i].header("Content-Type").value_or("");
    ASSERT_TRUE(type.starts_with("multipart/form-data; boundary=")) << type;
    const auto parts = test::form_parts(requests[i].body, type);
    ASSERT_EQ(parts.size(), expected[i].parts.size()) << i;
    for (std::size_t p = 0; p < parts.size(); ++p) {
      EXPECT_EQ(parts[p].name, expected[i].parts[p].name);
      EXPECT_EQ(parts[p].filename, expected[i].parts[p].filename);
      EXPECT_EQ(parts[p].content_type, expected[i].parts[p].content_type);
      EXPECT_EQ(parts[p].data, expected[i].parts[p].data);
    }
  }
}

// Nothing but a regular file of at most 524,288 bytes is read, and a refusal sends nothing.
TEST_F(SkinUploadsTest, TheFileIsCheckedBeforeItIsReadOrSent) {
  // The limit is inclusive: 524,288 bytes pass and 524,289 are refused.
  const std::string at_limit = file("limit.png", std::string(kUploadLimit, 'x'));
  const std::string over = file("over.png", std::string(kUploadLimit + 1, 'x'));
  const std::string sparse = (home() / "huge.png").string();
  std::ofstream(sparse).put('x');
  // 2 << 30 is 2,147,483,648 bytes, one more than a signed 32-bit size can hold. The file is grown
  // without being written, so it costs next to no disk where sparse files are supported.
  fs::resize_file(sparse, std::uint64_t{2} << 30);
  fs::create_directories(home() / "folder.png");
  // A blocking open of a pipe for reading waits for a writer, and none comes here, so an upload
  // that just opened the path would hang.
  ASSERT_EQ(::mkfifo((home() / "pipe.png").c_str(), 0600), 0);
  // /dev/zero has no end to read to, and the last path has a NUL inside: 11 characters, the NUL
  // and 4 more make the 16 given, without which the string would stop at "/etc/passwd".
  const struct {
    std::string path;
    std::string error;
  } refused[] = {
      {over, "skins.error.tooLarge"},
      {sparse, "skins.error.tooLarge"},
      {(home() / "folder.png").string(), "skins.error.fileUnreadable"},
      {(home() / "pipe.png").string(), "skins.error.fileUnreadable"},
      {"/dev/zero", "skins.error.fileUnreadable"},
      {(home() / "missing.png").string(), "skins.error.fileUnreadable"},
      {std::string("/etc/passwd\0.png", 16), "skins.error.fileUnreadable"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(outcome(upload_skin_impl(c.path, "classic")), c.error) << c.path;
    EXPECT_EQ(outcome(upload_cape_impl(c.path)), c.error) << c.path;
  }
  EXPECT_EQ(skins_.server.count(), 0u);
  EXPECT_EQ(test::run_async(read_skin_upload_file(at_limit)).size(), kUploadLimit);
  EXPECT_NE(outcome(upload_skin_impl(at_limit, "classic")), "skins.error.tooLarge");
  EXPECT_EQ(skins_.server.count(), 1u);
}

TEST_F(SkinUploadsTest, TheSessionIsCheckedFirst) {
  signed_in(false);
  // The file is missing too, so getting the sign-in error and not the unreadable one proves the
  // order.
  for (auto result : {outcome(upload_skin_impl((home() / "missing").string(), "classic")),
                      outcome(upload_cape_impl((home() / "missing").string())),
                      outcome(reset_skin_impl()), outcome(reset_cape_impl())}) {
    EXPECT_EQ(result, "skins.error.signInRequired");
  }
  EXPECT_EQ(skins_.server.count(), 0u);
}

// An upload that meets 503 is not sent again; a reset is, once, a second later.
TEST_F(SkinUploadsTest, UploadsAreSentOnceAndResetsTwice) {
  test::LogCapture log;
  const auto busy = FakeResponse::text(503, "busy");
  // A lone reply answers each request to its route, so the cape reset meets 503 twice; chained
  // replies are used up in order, so the skin reset succeeds at its second try.
  skins_.server.on("POST", "/api/v1/skins/public/skins/me/skin").reply(busy);
  skins_.server.on("DELETE", "/api/v1/skins/public/skins/me/cape").reply(busy);
  skins_.server.on("DELETE", "/api/v1/skins/public/skins/me/skin")
      .reply(busy)
      .reply(FakeResponse::json(me(std::nullopt, std::nullopt)));
  const std::string skin = file("s.png", "png");
  EXPECT_EQ(outcome(upload_skin_impl(skin, "classic")),
            "skins: upload skin failed: HTTP 503 Service Unavailable — busy");
  EXPECT_EQ(skins_.server.count("/api/v1/skins/public/skins/me/skin"), 1u);
  EXPECT_EQ(outcome(reset_skin_impl()), me(std::nullopt, std::nullopt));
  // The count goes by path and not by method: one POST plus two DELETEs.
  EXPECT_EQ(skins_.server.count("/api/v1/skins/public/skins/me/skin"), 3u);
  EXPECT_EQ(outcome(reset_cape_impl()),
            "skins: reset cape failed: HTTP 503 Service Unavailable — busy");
  EXPECT_EQ(skins_.server.count("/api/v1/skins/public/skins/me/cape"), 2u);
  std::vector<std::string> sent;
  for (const auto& r : skins_.server.requests()) {
    sent.push_back(r.method + " " + r.target);
    EXPECT_EQ(r.header("Authorization"), "Bearer svc-access-token");
    if (r.method == "DELETE") {
      EXPECT_EQ(r.body, "");
    }
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"POST /api/v1/skins/public/skins/me/skin",
                                            "DELETE /api/v1/skins/public/skins/me/skin",
                                            "DELETE /api/v1/skins/public/skins/me/skin",
                                            "DELETE /api/v1/skins/public/skins/me/cape",
                                            "DELETE /api/v1/skins/public/skins/me/cape"}));
  const auto records = log.records();
  ASSERT_EQ(records.size(), 3u);  // the upload's warning and the two retry notices
  // The upload ran first, so its warning is record 0; the cape reset that failed for good leaves
  // just its retry notice.
  EXPECT_EQ(records[0].text,
            "skins: uploading the skin failed: skins: upload skin failed: HTTP 503 Service "
            "Unavailable — busy");
}

// After a change the player's cached images go; a failed change leaves them.
TEST_F(SkinUploadsTest, ChangesPurgeThePlayersCachedImages) {
  const std::string id(FakeSkinService::kMeId);
  // These iterators throw on a missing folder, so fill() has to run first, and the purge must
  // leave the emptied textures folder in place.
  const auto cached = [&] {
    std::vector<std::string> names;
    for (const auto& dir : {cache::heads_dir(), cache::textures_dir()}) {
      for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    }
    std::ranges::sort(names);
    return names;
  };
  const auto fill = [&] {
    for (const std::string& name : {id + "_64.png", id + "_128.png", std::string("other_64.png")})
      test::write_file(cache::heads_dir() / name, "png");
    for (const std::string& name : {id + "_skin.png", id + "_cape.png"})
      test::write_file(cache::textures_dir() / name, "png");
  };
  fill();
  skins_.server.on("DELETE", "/api/v1/skins/public/skins/me/cape")
      .reply(FakeResponse::text(400, "no cape"));
  EXPECT_EQ(outcome(reset_cape_impl()), "skins: reset cape failed: HTTP 400 Bad Request — no cape");
  EXPECT_EQ(cached().size(), 5u);
  // Resetting the skin drops the cached cape as well as the heads in both sizes, while another
  // player's head stays.
  EXPECT_EQ(outcome(reset_skin_impl()), me(std::nullopt, std::nullopt));
  EXPECT_EQ(cached(), std::vector<std::string>{"other_64.png"});
}

}  // namespace
}  // namespace fernwick::skins::client
