// The skin commands of the built launcher, headless in a temporary home, through its page
// bridge; the skin service, the game's account API, session server and texture server are
// loopback fakes reached through the host map at their built-in addresses.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>

#include <nlohmann/json.hpp>

#include "support/fakes/fake_skin_services.h"
#include "support/files.h"
#include "support/launcher_process.h"
#include "support/png_pictures.h"

namespace fernwick::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

// Written into the profiles file twice, as the account's id and as the current profile, which is
// what selects the account.
constexpr std::string_view kAccount = "11111111-2222-4333-8444-555555555555";

// Sets up a complete surrounding for the launcher process: a temporary home with one signed-in
// account and the fake services. Tests talk to it only through named commands and then look at the
// replies, at the requests the fakes received and at the files in the home. Members are destroyed
// in reverse order, so the client and the launcher go before the fakes and the home they use.
class SkinsBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Player "p1" has a skin and a cape, whose addresses end in the two paths scripted on the
    // texture server below.
    skins_.player("p1").reply(
        FakeResponse::json(skin_record("p1", "Alex", "https://textures.minecraft.net/texture/alex",
                                       "slim", "https://textures.minecraft.net/texture/cape")));
    textures_.on("GET", "/texture/alex").reply(FakeResponse::text(200, skin_png_));
    textures_.on("GET", "/texture/cape").reply(FakeResponse::text(200, cape_png_));
    // Steve's skin is the same texture as that of "p1", so both heads can be checked against one
    // picture.
    mojang_.add_player("Steve", "0123456789abcdef0123456789abcdef",
                       FakeMojangServices::textures_json(
                           "0123456789abcdef0123456789abcdef", "Steve",
                           "https://textures.minecraft.net/texture/alex", std::nullopt, "slim"));
    // A product account whose session holds until 2030: no refresh is needed.
    write_file(
        data() / "profiles.json",
        R"({"accounts":[{"type":"Fernwick","username":"nick","unique_id":")" +
            std::string(kAccount) +
            R"(","played_time":0,"created_at":"2025-01-01T00:00:00Z","last_played":null,)"
            R"("email":null,"session":{"access_token":"svc-access","access_token_expires_at":)"
            R"("2030-01-01T00:00:00Z","refresh_token":"svc-refresh",)"
            R"("refresh_token_expires_at":"2030-01-01T00:00:00Z"}}],"current_profile":")" +
            std::string(kAccount) + R"("})");
    // Started last: by now the routes are scripted and the account is on disk, and the host map
    // needs the running fakes.
    launcher_.emplace(std::vector<std::string>{},
                      LauncherProcess::Environment{
                          {"FERNWICK_HOST_MAP", skin_services_host_map(skins_, mojang_, textures_) +
                                                    ";" + LauncherProcess::offline_host_map()}});
    client_.emplace(launcher_->client());
  }

  fs::path data() const { return home_.path() / ".fernwick"; }
  fs::path library() const { return home_.path() / ".minecraft" / "launcher_skins"; }

  BridgeReply call(const std::string& name, const json& payload = json::object()) const {
    return client_->call(name, payload.dump());
  }
  // Expects success. A wrong status is only recorded, and a body that is no JSON then throws in
  // the parser, which fails the test as well.
  json answer(const std::string& name, const json& payload = json::object()) const {
    const BridgeReply reply = call(name, payload);
    EXPECT_EQ(reply.status, 200u) << name << ": " << reply.body;
    return json::parse(reply.body);
  }
  // A refused command answers 422 with the message as a JSON string. For any other status the raw
  // body is returned, so the failed comparison shows what came instead.
  std::string error(const std::string& name, const json& payload) const {
    const BridgeReply reply = call(name, payload);
    EXPECT_EQ(reply.status, 422u) << name << ": " << reply.body;
    return reply.status == 422 ? json::parse(reply.body).get<std::string>() : reply.body;
  }
  // Checks the content type and not the status; an error reply shows up through its different
  // type, with its body in the message.
  std::string bytes(const std::string& name, const json& payload) const {
    const BridgeReply reply = call(name, payload);
    EXPECT_EQ(reply.content_type, "application/octet-stream") << name << ": " << reply.body;
    return reply.body;
  }
  // Plays the part of the user's file choice. The file goes into a directory of its own in the
  // home, away from the library and the launcher's data.
  std::string picked(const std::string& name, const std::string& content) const {
    write_file(home_.path() / "picked" / name, content);
    return (home_.path() / "picked" / name).string();
  }

  const std::string skin_png_ = png_file(skin_picture(64, 64));
  const std::string legacy_png_ = png_file(skin_picture(64, 32));
  const std::string cape_png_ = png_file(cape_picture(64, 32));
  TempHome home_;
  // Takes the texture host as its base, so the addresses it answers after an upload begin with it.
  FakeSkinService skins_{"https://textures.minecraft.net"};
  FakeMojangServices mojang_;
  FakeHttpServer textures_;
  // Both are optional because they can only be built in SetUp, after the files and routes they
  // depend on.
  std::optional<LauncherProcess> launcher_;
  std::optional<BridgeClient> client_;
};

TEST_F(SkinsBridgeTest, TheSkinServiceIsAskedOnBehalfOfTheProductAccount) {
  // Compared as parsed JSON, so key order does not matter here; the next check compares the text
  // itself.
  EXPECT_EQ(answer("get_player_skin", {{"uuid", "p1"}}),
            json::parse(skin_record("p1", "Alex", "https://textures.minecraft.net/texture/alex",
                                    "slim", "https://textures.minecraft.net/texture/cape")));
  EXPECT_EQ(call("get_my_skin").body,
            skin_record(FakeSkinService::kMeId, "nick", std::nullopt, "classic", std::nullopt));
  const std::string skin = picked("skin.png", skin_png_);
  EXPECT_EQ(answer("upload_skin", {{"path", skin}, {"model", "slim"}})["skin_url"],
            "https://textures.minecraft.net/texture/uploaded-skin");
  EXPECT_EQ(answer("reset_skin")["skin_url"], nullptr);
  // The token is the one from the profiles file, and each request under the skin service's prefix
  // must carry it.
  for (const auto& request : skins_.server.requests()) {
    // The launcher's other services of the same host answer here too; they are not ours.
    if (request.path.starts_with(FakeSkinService::kPrefix)) {
      EXPECT_EQ(request.header("Authorization"), "Bearer svc-access") << request.target;
    }
  }
  // Reads the first upload from the log; at() throws if none was made.
  const auto upload = skins_.server.requests("/api/v1/skins/public/skins/me/skin").at(0);
  const auto parts = form_parts(upload.body, *upload.header("Content-Type"));
  ASSERT_EQ(parts.size(), 2u);
  // The form has the model first and the picture second. The file part carries just "skin.png",
  // without the directory it was picked from, and the bytes are sent unchanged.
  EXPECT_EQ(parts[0].name + "=" + parts[0].data, "model=slim");
  EXPECT_EQ(parts[1].name + " " + *parts[1].filename + " " + *parts[1].content_type,
            "file skin.png image/png");
  EXPECT_EQ(parts[1].data, skin_png_);

  // Counts requests to both upload paths, so the refusals below can be shown to happen before
  // anything is sent.
  const auto uploads = [&] {
    return skins_.server.count("/api/v1/skins/public/skins/me/skin") +
           skins_.server.count("/api/v1/skins/public/skins/me/cape");
  };
  const std::size_t before = uploads();
  // 524289 bytes is 512 KiB and one byte, the smallest size that must be refused.
  EXPECT_EQ(error("upload_cape", {{"path", picked("big.png", std::string(524'289, 'x'))}}),
            "skins.error.tooLarge");
  // A device that never ends is refused as unreadable and not read up to the size limit.
  EXPECT_EQ(error("upload_skin", {{"path", "/dev/zero"}, {"model", "classic"}}),
            "skins.error.fileUnreadable");
  EXPECT_EQ(uploads(), before);
}

TEST_F(SkinsBridgeTest, TexturesAndHeadsAreRawPngBytesCachedForADay) {
  EXPECT_EQ(bytes("get_player_skin_texture", {{"uuid", "p1"}}), skin_png_);
  EXPECT_EQ(bytes("get_player_cape_texture", {{"uuid", "p1"}}), cape_png_);
  EXPECT_EQ(bytes("fetch_texture", {{"url", "https://textures.minecraft.net/texture/cape"}}),
            cape_png_);
  // Without a size the head is 64 pixels wide.
  const Picture head = read_png_file(bytes("get_player_head", {{"uuid", "p1"}}));
  EXPECT_EQ(head.width, 64u);
  // The face is the 8×8 square of the skin that starts at (8, 8). Enlarged to 64, each of its
  // pixels covers 8×8, so (63, 63) falls on 8 + 63 / 8 = 15 in both directions. The expected red
  // and green are these coordinates.
  EXPECT_EQ(head.at(63, 63), (Rgba{15, 15, 77, 255}));
  // Sizes are brought into the range 8 to 512 instead of being refused: 0 gives 8 and 513 gives
  // 512. The cached files are named after the corrected size, not the requested one.
  EXPECT_EQ(read_png_file(bytes("get_player_head", {{"uuid", "p1"}, {"size", 0}})).width, 8u);
  EXPECT_EQ(read_png_file(bytes("get_player_head", {{"uuid", "p1"}, {"size", 513}})).width, 512u);
  EXPECT_TRUE(fs::exists(data() / "cache" / "heads" / "p1_8.png"));
  EXPECT_TRUE(fs::exists(data() / "cache" / "heads" / "p1_512.png"));
  // The id is given in capitals without dashes, and the cached file is named in lower case with
  // them, so both spellings lead to one file.
  const Picture account = read_png_file(bytes(
      "get_account_head", {{"uuid", "0123456789ABCDEF0123456789ABCDEF"}, {"username", "Steve"}}));
  EXPECT_EQ(account.at(0, 0), (Rgba{8, 8, 77, 255}));
  EXPECT_TRUE(
      fs::exists(data() / "cache" / "heads" / "01234567-89ab-cdef-0123-456789abcdef_64.png"));

  // A day later the texture is fetched again; while the texture server is down the old file
  // is served.
  const fs::path cached = data() / "cache" / "textures" / "p1_skin.png";
  // The file's modification time decides its age; 86401 s is one second more than a day.
  fs::last_write_time(cached, fs::file_time_type::clock::now() - 86'401s);
  // Replaces the earlier route, so from here on the connection is dropped without an answer.
  textures_.on("GET", "/texture/alex").reply(FakeResponse::drop());
  const std::size_t asked = textures_.count("/texture/alex");
  // The old bytes must still come back, for a stale texture is better than none while the server
  // is down.
  EXPECT_EQ(bytes("get_player_skin_texture", {{"uuid", "p1"}}), skin_png_);
  // Only asks for more requests than before, because a dropped connection may be tried more than
  // once.
  EXPECT_GT(textures_.count("/texture/alex"), asked);
}

// A texture over the 4 MiB cap is refused after one download, whether its length is announced
// or only found out on the way: a second attempt would bring the same bytes.
TEST_F(SkinsBridgeTest, AnOversizedTextureIsRefusedAfterOneDownload) {
  // Begins as a valid PNG and is padded with 4 MiB of zeros, so it is over the cap by the length
  // of the picture and cannot be refused for its first bytes.
  const std::string huge = skin_png_ + std::string(4u << 20, '\0');
  textures_.on("GET", "/texture/announced").reply(FakeResponse::text(200, huge));
  // Sent in chunks of 65536 bytes with no total length, so the excess only shows while the body is
  // being read.
  textures_.on("GET", "/texture/chunked").reply(FakeResponse::text(200, huge).chunked(65536));
  for (const char* path : {"/texture/announced", "/texture/chunked"}) {
    SCOPED_TRACE(path);
    const std::string refused =
        error("fetch_texture", {{"url", std::string("https://textures.minecraft.net") + path}});
    EXPECT_NE(refused.find("Skin texture download"), std::string::npos) << refused;
    EXPECT_NE(refused.find("exceeds"), std::string::npos) << refused;
    // One request per path; a retry would raise the count to 2.
    EXPECT_EQ(textures_.count(path), 1u);
  }
}

TEST_F(SkinsBridgeTest, TheLibraryKeepsItsEntriesInIndexJson) {
  const json a =
      answer("save_skin_from_file",
             {{"name", " Alex "}, {"variant", "slim"}, {"filePath", picked("a.png", skin_png_)}});
  textures_.on("GET", "/texture/legacy").reply(FakeResponse::text(200, legacy_png_));
  // The picture comes by address this time. The empty name becomes the default for the second
  // entry, and "Slim" with a capital falls back to classic.
  const json b =
      answer("save_skin_from_url",
             {{"name", ""}, {"variant", "Slim"}, {"url", textures_.url("/texture/legacy")}});
  const std::string id_a = a["id"], id_b = b["id"];
  EXPECT_EQ(b,
            json({{"id", id_b}, {"name", "Скин 2"}, {"variant", "classic"}, {"has_cape", false}}));
  EXPECT_EQ(answer("update_saved_skin",
                   {{"id", id_a}, {"name", "Renamed"}, {"variant", "classic"}})["name"],
            "Renamed");
  // Commands without a result answer the JSON text null, so the raw body is compared.
  EXPECT_EQ(
      call("set_saved_skin_cape", {{"id", id_b}, {"filePath", picked("c.png", cape_png_)}}).body,
      "null");
  const json copy = answer("duplicate_saved_skin", {{"id", id_b}});
  EXPECT_EQ(copy["name"], "Скин 2 (копия)");
  EXPECT_EQ(copy["has_cape"], true);
  EXPECT_EQ(
      call("replace_saved_skin", {{"id", id_a}, {"filePath", picked("l.png", legacy_png_)}}).body,
      "null");
  EXPECT_EQ(bytes("read_saved_skin", {{"id", id_a}}), legacy_png_);
  // The copy has a cape file of its own, read here under the copy's id.
  EXPECT_EQ(bytes("read_saved_skin_cape", {{"id", copy["id"]}}), cape_png_);
  EXPECT_EQ(call("clear_saved_skin_cape", {{"id", id_b}}).body, "null");
  EXPECT_EQ(call("delete_saved_skin", {{"id", copy["id"]}}).body, "null");
  // The whole text is compared, which fixes the key order, the indentation and the place of both
  // entries. The update and the replaced image left the first entry first, and the cleared cape
  // reads false again.
  EXPECT_EQ(read_file(library() / "index.json"),
            "[\n  {\n    \"id\": \"" + id_a +
                "\",\n    \"name\": \"Renamed\",\n    \"variant\": \"classic\",\n    \"has_cape\": "
                "false\n  },\n  {\n    \"id\": \"" +
                id_b +
                "\",\n    \"name\": \"Скин 2\",\n    \"variant\": \"classic\",\n    \"has_cape\": "
                "false\n  }\n]");
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(library())) files.push_back(e.path().filename());
  std::vector<std::string> expected{"index.json", id_a + ".png", id_b + ".png"};
  // A directory is listed in no certain order, so both sides are sorted. The exact list also shows
  // that no cape, no image of the deleted copy and no temporary file stayed behind.
  std::ranges::sort(files);
  std::ranges::sort(expected);
  EXPECT_EQ(files, expected);
}

TEST_F(SkinsBridgeTest, TwoSavesAtOnceAreBothKeptAndACorruptIndexComesBackFromItsImages) {
  const std::string file = picked("a.png", skin_png_);
  // The async policy gives each save a thread of its own; without it a call might be put off until
  // get(), and the two would run one after the other.
  auto first = std::async(std::launch::async, [&] {
    return answer("save_skin_from_file",
                  {{"name", "one"}, {"variant", "slim"}, {"filePath", file}});
  });
  auto second = std::async(std::launch::async, [&] {
    return answer("save_skin_from_file",
                  {{"name", "two"}, {"variant", "slim"}, {"filePath", file}});
  });
  // get() waits for each save and passes on an exception from its thread.
  const std::string one = first.get()["id"], two = second.get()["id"];
  EXPECT_EQ(answer("get_saved_skins").size(), 2u);

  // The text breaks off inside a string, as a file cut short would.
  write_file(library() / "index.json", "[{\"id\": \"broken");
  std::set<std::string> ids;
  for (const auto& entry : answer("get_saved_skins")) {
    ids.insert(entry["id"].get<std::string>());
    // Names and variants are stored in the index alone, so each rebuilt entry is named after its
    // id and is classic, although both were saved as slim.
    EXPECT_EQ(entry["name"], entry["id"]);
    EXPECT_EQ(entry["variant"], "classic");
  }
  // Compared as a set, since it is open which of the two saves finished first.
  EXPECT_EQ(ids, (std::set<std::string>{one, two}));
  EXPECT_EQ(read_file(library() / "index.json.corrupt"), "[{\"id\": \"broken");
}

// Nothing a picked file, an id or an outside service holds crashes the launcher or changes
// the library.
TEST_F(SkinsBridgeTest, HostileInputsAreRefusedAndChangeNothing) {
  const json saved =
      answer("save_skin_from_file",
             {{"name", "keep"}, {"variant", "slim"}, {"filePath", picked("a.png", skin_png_)}});
  // The index as it stands after one good save; the end of the test compares it byte for byte.
  const std::string index = read_file(library() / "index.json");
  std::string huge_header = png_file(Picture(1, 1));
  // Overwrites width and height together, at offset 16, with 00 01 86 A0, which is 100000. The
  // length 8 is given because the text contains zero bytes and would otherwise end at the first.
  huge_header.replace(16, 8, std::string("\x00\x01\x86\xa0\x00\x01\x86\xa0", 8));
  std::string truncated = skin_png_;
  truncated.resize(truncated.size() / 2);
  {
    // The stream is a temporary and closes at the end of this statement, so its one byte is on
    // disk before the file is stretched to 2 GiB. The added part is a hole, so the file's size has
    // to be refused without filling the disk. The directory exists because picked() has already
    // written there.
    std::ofstream(home_.path() / "picked" / "huge").put('x');
    fs::resize_file(home_.path() / "picked" / "huge", std::uint64_t{2} << 30);
  }
  // Opening a pipe for reading normally waits until someone writes. Nobody does here, so a
  // launcher that opened it that way would hang.
  ASSERT_EQ(::mkfifo((home_.path() / "picked" / "fifo").c_str(), 0600), 0);
  const struct {
    std::string path;
    std::string error;
  } files[] = {
      {picked("declares.png", huge_header),
       "Не удалось прочитать изображение: Format error decoding Png: the image is "
       "100000×100000 pixels, larger than the limit of 1024×1024"},
      {picked("half.png", truncated),
       "Не удалось прочитать изображение: Format error decoding Png: unexpected end of file"},
      {picked("photo.png", "\xff\xd8\xff\xe0 JFIF"), "Файл не является PNG"},
      {(home_.path() / "picked" / "huge").string(), "File too large (os error 27)"},
      {"/dev/zero", "Invalid argument (os error 22)"},
      {(home_.path() / "picked" / "fifo").string(), "Invalid argument (os error 22)"},
  };
  // Each file goes to both commands that take a picture from disk, and both must give the same
  // text, so they share one set of checks.
  for (const auto& f : files) {
    EXPECT_EQ(
        error("save_skin_from_file", {{"name", "x"}, {"variant", "slim"}, {"filePath", f.path}}),
        f.error);
    EXPECT_EQ(error("replace_saved_skin", {{"id", saved["id"]}, {"filePath", f.path}}), f.error);
  }
  // For a saved skin such an id reads as one that does not exist. The player's id becomes part of
  // a cached file's name, so there the refusal speaks of the file name.
  for (const char* id : {"..", "a/b", "c:x"}) {
    EXPECT_EQ(error("read_saved_skin", {{"id", id}}), "Скин не найден");
    EXPECT_EQ(error("delete_saved_skin", {{"id", id}}), "Скин не найден");
    EXPECT_EQ(error("get_player_head", {{"uuid", id}}), "Invalid filename");
  }
  // The body has no end, so the download can only finish by being stopped at the limit.
  textures_.on("GET", "/endless").reply(FakeResponse::endless_body(std::string(65536, 'e')));
  // A 200 is not enough: the bytes must also start like a PNG.
  textures_.on("GET", "/page").reply(FakeResponse::text(200, "<html>not a texture</html>"));
  EXPECT_EQ(error("save_skin_from_url",
                  {{"name", "x"}, {"variant", "slim"}, {"url", textures_.url("/endless")}}),
            "skins.error.tooLarge");
  EXPECT_EQ(error("fetch_texture", {{"url", textures_.url("/page")}}), "skins.error.notPng");
  mojang_.server.on("GET", "/users/profiles/minecraft/Pad")
      .reply(FakeResponse::json(R"({"id":"pad","name":"Pad"})"));
  // The Base64 text has 10 characters and lacks its "==", and the strict decoder's message reaches
  // the page unchanged.
  mojang_.server.on("GET", "/session/minecraft/profile/pad")
      .reply(FakeResponse::json(FakeMojangServices::session_profile("pad", "Pad", "eyJhIjoxfQ")));
  EXPECT_EQ(error("get_skin_profile", {{"user", "Pad"}}), "Invalid padding");

  EXPECT_EQ(read_file(library() / "index.json"), index);
  EXPECT_EQ(answer("get_saved_skins").size(), 1u);
  // A command that has nothing to do with skins still answers, which shows that the process is
  // alive after all these refusals.
  EXPECT_EQ(call("get_build_time").status, 200u);
}

}  // namespace
}  // namespace fernwick::test
