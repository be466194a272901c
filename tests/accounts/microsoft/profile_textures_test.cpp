/*
 * Checks three parts of the profile texture code: choosing the worn skin and the listed capes from
 * a profile, refusing image bytes before an upload, and the HTTP requests that change a skin or
 * cape. The first two run on tables of plain values. The last sends requests to a local fake
 * server and reads back what that server recorded, so it covers method, path, body and token, then
 * the text of a refused request.
 */
#include "accounts/microsoft/profile_textures.h"

#include <gtest/gtest.h>

#include "accounts/microsoft/credential_errors.h"
#include "serde/json.h"
#include "support/fakes/fake_microsoft_services.h"
#include "support/run_async.h"

namespace fernwick::accounts::microsoft {
namespace {

// Compares whole serialized texts, so key order and explicit nulls are part of what the cases fix.
std::string textures_json(std::string_view profile) {
  return serde::to_json(textures_of(serde::from_json<MojangAccountInfo>(profile)));
}

TEST(ProfileTexturesTest, SelectsTheWornSkinAndListsUsableCapes) {
  // The second case picks b because its state is exactly "ACTIVE", and "slim " with its trailing
  // space counts as classic. In the third, lowercase "active" marks nothing, so the first skin a
  // is taken and "SLIM" reads as slim. In the fourth, the capes lacking an id or a url are
  // dropped, ids come out in lowercase, and c1 stays listed but inactive because of its lowercase
  // state.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"id":"0123456789abcdef0123456789abcdef","name":"n","skins":[]})",
       R"({"skin_url":null,"variant":"classic","capes":[]})"},
      {R"({"id":"0123456789abcdef0123456789abcdef","name":"n","skins":[{"url":"a","variant":"SLIM"},{"url":"b","state":"ACTIVE","variant":"slim "}]})",
       R"({"skin_url":"b","variant":"classic","capes":[]})"},
      {R"({"id":"0123456789abcdef0123456789abcdef","name":"n","skins":[{"url":"a","variant":"SLIM"},{"url":"b","state":"active"}]})",
       R"({"skin_url":"a","variant":"slim","capes":[]})"},
      {R"({"id":"0123456789abcdef0123456789abcdef","name":"n","skins":[],"capes":[)"
       R"({"id":"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE","url":"c1","state":"active","alias":"x"},)"
       R"({"url":"c2","state":"ACTIVE"},{"id":"11111111-2222-3333-4444-555555555555","state":"ACTIVE"},)"
       R"({"id":"11111111-2222-3333-4444-555555555555","url":"c3","state":"ACTIVE"}]})",
       R"({"skin_url":null,"variant":"classic","capes":[{"id":"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee","url":"c1","alias":"x","active":false},)"
       R"({"id":"11111111-2222-3333-4444-555555555555","url":"c3","alias":null,"active":true}]})"},
  };
  for (const auto& [profile, expected] : cases) EXPECT_EQ(textures_json(profile), expected);
}

TEST(ProfileTexturesTest, SkinImagesAreCheckedBeforeUpload) {
  // The eight signature bytes of a PNG file followed by text that is no PNG chunk. It passes, so
  // the check does not decode the image.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "data";
  EXPECT_NO_THROW(check_skin_image(png));
  // The empty input is refused as not being a PNG. The last entry starts with a valid signature
  // and is kSkinFileLimit + 12 bytes long, so only its size can refuse it.
  const std::pair<std::string, std::string> refused[] = {
      {"GIF89a", "skins.error.notPng"},
      {"", "skins.error.notPng"},
      {png + std::string(kSkinFileLimit, 'x'), "skins.error.tooLarge"},
  };
  for (const auto& [bytes, text] : refused) {
    try {
      check_skin_image(bytes);
      ADD_FAILURE() << text;
    } catch (const SignInError& e) {
      EXPECT_EQ(e.what(), text);
    }
  }
}

TEST(ProfileTexturesTest, RequestsCarryTheTokenAndTheirBodies) {
  test::FakeMicrosoftServices services;
  // One wildcard reply covers all five calls below, whichever method and path they use.
  services.server.on("*", "/minecraft/profile/*").reply(test::FakeResponse::status_only(204));
  const auto endpoints = services.endpoints();
  test::run_async(set_skin_url(endpoints, "tok", "http://skin", "slim"));
  test::run_async(upload_skin(endpoints, "tok", "PNGDATA", "classic"));
  test::run_async(reset_skin(endpoints, "tok"));
  // An empty string is still a cape id and is sent by PUT as it stands; only nullopt on the next
  // call takes the cape off, with a DELETE.
  test::run_async(set_cape(endpoints, "tok", std::string()));
  test::run_async(set_cape(endpoints, "tok", std::nullopt));
  const auto requests = services.server.requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].body, R"({"url":"http://skin","variant":"slim"})");
  // Only the header of the file part is looked for, since the upload is a multipart body rather
  // than JSON.
  EXPECT_NE(requests[1].body.find("name=\"file\"; filename=\"skin.png\""), std::string::npos);
  EXPECT_EQ(requests[2].method + " " + requests[2].path, "DELETE /minecraft/profile/skins/active");
  EXPECT_EQ(requests[3].method + " " + requests[3].body, R"(PUT {"capeId":""})");
  EXPECT_EQ(requests[4].method + " " + requests[4].path, "DELETE /minecraft/profile/capes/active");
  for (const auto& r : requests) EXPECT_EQ(r.header("Authorization"), "Bearer tok");

  // This narrower route takes over from the wildcard for the next call. The 400 must surface as an
  // exception holding the operation, the status with its reason, and the server's body.
  services.server.on("POST", "/minecraft/profile/skins")
      .reply(test::FakeResponse::text(400, "bad url"));
  try {
    test::run_async(set_skin_url(endpoints, "tok", "x", "classic"));
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Set skin failed: HTTP 400 Bad Request — bad url");
  }
}

}  // namespace
}  // namespace fernwick::accounts::microsoft
