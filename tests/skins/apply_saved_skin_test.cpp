/*
 * Runs the whole path of putting a saved skin on the account: the file is found by its id in the
 * launcher_skins folder, the skin is uploaded, and then the cape is uploaded, removed or left
 * alone. A fake skin service records the requests, so the tests can check their order as well as
 * the result. A failure before the skin upload is an error, while a cape failure is reported
 * inside an otherwise successful result.
 */
#include "skins/apply_saved_skin.h"

#include <gtest/gtest.h>

#include "serde/json.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/run_async.h"
#include "support/skins_home.h"

namespace fernwick::skins {
namespace {

namespace fs = std::filesystem;
using test::FakeResponse;
using test::FakeSkinService;

class ApplySavedSkinTest : public test::SkinsHomeTest {
 protected:
  // Folds both outcomes into one string, the result's JSON or the error's text, so a test can
  // compare either with one expectation.
  std::string apply(std::string id, std::string model = "slim") {
    try {
      return serde::to_json(test::run_async(apply_saved_skin_to_fernwick(id, model)));
    } catch (const Error& error) {
      return error.what();
    }
  }

  // The content names the file, which lets a test tell from the upload which file was sent.
  void library_file(const std::string& name) {
    test::write_file(game() / "launcher_skins" / name, "image " + name);
  }

  std::vector<std::string> calls() const {
    std::vector<std::string> seen;
    for (const auto& r : skins_.server.requests()) seen.push_back(r.method + " " + r.path);
    return seen;
  }

  // Builds the profile the service is expected to report. The model stays classic whatever was
  // uploaded, as these expectations compare only the textures that change.
  static std::string me(std::optional<std::string> skin, std::optional<std::string> cape) {
    return test::skin_record(FakeSkinService::kMeId, "nick", skin, "classic", cape);
  }

  const std::string skin_url_ = "http://127.0.0.1:1/texture/uploaded-skin";
  const std::string cape_url_ = "http://127.0.0.1:1/texture/uploaded-cape";
};

TEST_F(ApplySavedSkinTest, TheSkinThenTheCapeFileGoOn) {
  library_file("e1.png");
  library_file("e1.cape.png");
  EXPECT_EQ(apply("e1"), R"({"profile":)" + me(skin_url_, cape_url_) + R"(,"cape_error":null})");
  // The skin goes first; the cape request depends on its success.
  EXPECT_EQ(calls(), (std::vector<std::string>{"POST /api/v1/skins/public/skins/me/skin",
                                               "POST /api/v1/skins/public/skins/me/cape"}));
  // The multipart boundary stands in the Content-Type header, so the body cannot be split without
  // it. The model is the first part and the image the second.
  const auto parts = test::form_parts(skins_.server.requests().at(0).body,
                                      *skins_.server.requests().at(0).header("Content-Type"));
  EXPECT_EQ(parts.at(0).data, "slim");
  EXPECT_EQ(parts.at(1).data, "image e1.png");
}

TEST_F(ApplySavedSkinTest, WithoutACapeFileTheWornCapeIsResetOrNothingMore) {
  library_file("e2.png");
  EXPECT_EQ(apply("e2", "classic"),
            R"({"profile":)" + me(skin_url_, std::nullopt) + R"(,"cape_error":null})");
  // The fake now reports a worn cape. The first apply found none and sent one request; this one
  // has a cape to take off and adds the DELETE, which makes three in all.
  skins_.me_cape = cape_url_;
  EXPECT_EQ(apply("e2"), R"({"profile":)" + me(skin_url_, std::nullopt) + R"(,"cape_error":null})");
  EXPECT_EQ(calls(), (std::vector<std::string>{"POST /api/v1/skins/public/skins/me/skin",
                                               "POST /api/v1/skins/public/skins/me/skin",
                                               "DELETE /api/v1/skins/public/skins/me/cape"}));
}

TEST_F(ApplySavedSkinTest, AFailedCapeKeepsTheSkinAndSaysSo) {
  test::LogCapture log;
  library_file("e3.png");
  library_file("e3.cape.png");
  // Only the cape upload is made to fail, so the skin has already gone on when the error arrives.
  skins_.server.on("POST", "/api/v1/skins/public/skins/me/cape")
      .reply(FakeResponse::text(422, "bad cape"));
  EXPECT_EQ(apply("e3"), R"({"profile":)" + me(skin_url_, std::nullopt) +
                             R"(,"cape_error":"skins.error.capeFailed"})");
  std::vector<std::string> texts;
  for (const auto& r : log.records()) texts.push_back(r.text);
  // Two records are expected: the upload reports its own failure, then the caller adds which saved
  // skin it concerned.
  EXPECT_EQ(texts,
            (std::vector<std::string>{
                "skins: uploading the cape failed: skins: upload cape failed: HTTP 422 Unprocessable Entity — bad cape",
                "skins: the cape of e3 did not go on: skins: upload cape failed: HTTP 422 Unprocessable Entity — "
                "bad cape"}));
}

TEST_F(ApplySavedSkinTest, FailuresBeforeTheSkinIsSentSendNothing) {
  library_file("e4.png");
  // 524289 bytes is 512 * 1024 + 1, one byte more than 512 KiB.
  test::write_file(game() / "launcher_skins" / "big.png", std::string(524289, 'x'));
  EXPECT_EQ(apply("../e4"), "Invalid filename");
  EXPECT_EQ(apply("missing"), "skins.error.fileUnreadable");
  EXPECT_EQ(apply("big"), "skins.error.tooLarge");
  signed_in(false);
  // The file is still missing, yet the answer is about signing in: the session is checked before
  // the file is read.
  EXPECT_EQ(apply("missing"), "skins.error.signInRequired");
  // Covers all four attempts above, none of which reached the service.
  EXPECT_EQ(skins_.server.count(), 0u);
}

}  // namespace
}  // namespace fernwick::skins
