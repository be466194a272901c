/*
 * Runs the skin commands by name through the same kind of table a caller would use, with JSON text
 * as arguments, and checks the kind and body of what comes back. The fixture joins a temporary
 * home, the command table and a runtime, so a test needs just a command name and a payload. Tests
 * write pictures, pipes or oversized files under home(), call a command, then look at the answer
 * and at whether the library folder came into being. The last test also points the shared settings
 * at a fake Mojang server before its first lookup.
 */
#include "skins/skins_commands.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "core/runtime.h"
#include "settings/common_config.h"
#include "support/command_call.h"
#include "support/files.h"
#include "support/png_pictures.h"
#include "support/skins_home.h"

namespace fernwick::skins {
namespace {

namespace fs = std::filesystem;
using command::Answer;
using test::FakeResponse;

class SkinsCommandsTest : public test::SkinsHomeTest {
 protected:
  // The default payload is an empty JSON object, so a command without arguments still receives a
  // map to read keys from.
  Answer call(std::string_view name, std::string payload = "{}") {
    return test::call_command(table_, name, std::move(payload), runtime_);
  }

  fs::path library() const { return game() / "launcher_skins"; }

  command::CommandTable table_ = skins_commands();
  Runtime runtime_{2};
};

// Every command that takes an id refuses one that could name no library file, before any
// file is touched.
TEST_F(SkinsCommandsTest, IdsThatNameNoFileAreNotFound) {
  for (const char* command : {"delete_saved_skin", "read_saved_skin", "read_saved_skin_cape",
                              "duplicate_saved_skin", "clear_saved_skin_cape"}) {
    // Each id passes through two layers of escaping: "a\\\\b" in C++ is a\\b in the JSON text,
    // which the command reads as a\b. With fewer backslashes the JSON escape \b would turn into a
    // backspace character.
    for (const char* id : {"", ".", "..", "a/b", "a\\\\b", "c:x", "..\\\\..\\\\x"}) {
      const Answer answer = call(command, std::string(R"({"id":")") + id + "\"}");
      EXPECT_EQ(answer.kind, Answer::Kind::kError) << command << " " << id;
      EXPECT_EQ(answer.body, "Скин не найден") << command << " " << id;
    }
  }
  // These two also take a file path, and the one given does not exist. Getting the id's message
  // rather than a file error shows that the id is checked first.
  for (const char* command : {"replace_saved_skin", "set_saved_skin_cape"}) {
    EXPECT_EQ(call(command, R"({"id":"../x","filePath":"/nonexistent"})").body, "Скин не найден");
  }
  EXPECT_EQ(call("update_saved_skin", R"({"id":"c:x","name":"n","variant":"slim"})").body,
            "Скин не найден");
  // Reading or changing a missing skin must not create the library folder as a side effect.
  EXPECT_FALSE(fs::exists(library()));
}

TEST_F(SkinsCommandsTest, ImagesAnswerTheirBytesUnchanged) {
  const std::string skin = test::png_file(test::skin_picture(64, 64));
  test::write_file(home() / "picked.png", skin);
  // The path is pasted into the JSON without escaping, which holds as long as the home directory
  // has no quote or backslash in its name.
  const Answer file =
      call("read_skin_file", R"({"path":")" + (home() / "picked.png").string() + "\"}");
  EXPECT_EQ(file.kind, Answer::Kind::kBytes);
  EXPECT_EQ(file.body, skin);
  const Answer saved = call("save_skin_from_file", R"({"name":"A","variant":"slim","filePath":")" +
                                                       (home() / "picked.png").string() + "\"}");
  ASSERT_EQ(saved.kind, Answer::Kind::kJson) << saved.body;
  // The id is cut out by position: {"id":" is 7 characters long and a hyphenated UUID is 36. The
  // next check rebuilds the whole body around it, so an id of another length fails there.
  const std::string id = saved.body.substr(7, 36);
  EXPECT_EQ(saved.body, R"({"id":")" + id + R"(","name":"A","variant":"slim","has_cape":false})");
  const Answer image = call("read_saved_skin", R"({"id":")" + id + "\"}");
  EXPECT_EQ(image.kind, Answer::Kind::kBytes);
  EXPECT_EQ(image.body, skin);
  // The skin exists but was saved without a cape, so the answer is the system's missing-file text
  // and not the one for an unknown id.
  EXPECT_EQ(call("read_saved_skin_cape", R"({"id":")" + id + "\"}").body,
            "No such file or directory (os error 2)");
  // A well-formed id that matches no skin counts as already cleared or deleted and answers null,
  // unlike the malformed ids, which are errors.
  EXPECT_EQ(call("clear_saved_skin_cape", R"({"id":"nobody"})").body, "null");
  EXPECT_EQ(call("delete_saved_skin", R"({"id":"nobody"})").body, "null");
}

TEST_F(SkinsCommandsTest, WhatCannotBeReadWholeIsRefused) {
  // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a command
  // that simply opened and read the path would hang the test.
  ASSERT_EQ(::mkfifo((home() / "pipe").c_str(), 0600), 0);
  {
    // The temporary stream closes at the end of this statement, so the file exists by the time
    // resize_file extends it from 1 byte to 2 << 30, that is 2147483648 bytes.
    std::ofstream(home() / "huge").put('x');
    fs::resize_file(home() / "huge", std::uint64_t{2} << 30);
  }
  // Both commands must give the same error for the same path. /dev/zero never reaches an end, so
  // it has to be refused by what it is rather than by how much was read.
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {"/dev/zero", "Invalid argument (os error 22)"},
      {(home() / "pipe").string(), "Invalid argument (os error 22)"},
      {(home() / "huge").string(), "File too large (os error 27)"},
      {home().string(), "Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("read_skin_file", R"({"path":")" + c.path + "\"}").body, c.error);
    EXPECT_EQ(
        call("save_skin_from_file", R"({"name":"A","variant":"slim","filePath":")" + c.path + "\"}")
            .body,
        c.error);
  }
  EXPECT_FALSE(fs::exists(library()));
}

TEST_F(SkinsCommandsTest, ArgumentsAreReadAsThePageSendsThem) {
  // The position in the message counts from 1, so the n of not-a-uuid is reported at 1.
  EXPECT_EQ(call("get_account_head", R"({"uuid":"not-a-uuid","username":"u"})").body,
            "invalid args `uuid` for command `get_account_head`: UUID parsing failed: invalid "
            "character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], "
            "found `n` at 1");
  // Here the uuid "u" passes and the size is what fails: this command takes the uuid as plain
  // text, while get_account_head parses it.
  EXPECT_EQ(call("get_player_head", R"({"uuid":"u","size":-1})").body,
            "invalid args `size` for command `get_player_head`: invalid value: integer `-1`, "
            "expected u32");
  EXPECT_EQ(call("upload_skin", R"({"path":"/x"})").body,
            "invalid args `model` for command `upload_skin`: command upload_skin missing required "
            "key model");
  signed_in(false);
  EXPECT_EQ(call("get_my_skin").body, "null");
  EXPECT_EQ(call("get_player_skin", R"({"uuid":"x"})").body, "null");
  EXPECT_EQ(call("reset_cape").body, "skins.error.signInRequired");
  // A null size is accepted like a missing one, so the call gets past its arguments and fails
  // later for want of a skin.
  EXPECT_EQ(call("get_player_head", R"({"uuid":"x","size":null})").body, "skins.error.noSkin");
}

TEST_F(SkinsCommandsTest, TheSkinProfileIsAnsweredWithMirroredAddresses) {
  test::FakeMojangServices mojang;
  mojang.add_player("Steve", "id1",
                    test::FakeMojangServices::textures_json(
                        "id1", "Steve", "https://textures.minecraft.net/texture/s",
                        "https://textures.minecraft.net/texture/c", "slim"));
  settings::COMMON_CONFIG->with([&](settings::CommonConfiguration& c) {
    c.network_settings.mojang_api_base_url = mojang.base();
    c.network_settings.mojang_session_base_url = mojang.base();
    // The mirror address ends in a slash and the texture path begins with one; the expected
    // addresses contain a single slash between them.
    c.network_settings.mojang_textures_base_url = "http://mirror/";
  });
  const std::string expected =
      R"({"profileId":"id1","profileName":"Steve","textures":{"CAPE":{"url":"http://mirror/texture/c","metadata":null},)"
      R"("SKIN":{"url":"http://mirror/texture/s","metadata":{"model":"slim"}}},"timestamp":1700000000000})";
  EXPECT_EQ(call("get_skin_profile", R"({"user":"Steve"})").body, expected);
  EXPECT_EQ(call("get_skin_profile", R"({"user":"steve"})").body, expected);
  // The two calls differ only in the letter case of the name, and together they may cost no more
  // than two requests.
  EXPECT_EQ(mojang.server.count(), 2u);
}

}  // namespace
}  // namespace fernwick::skins
