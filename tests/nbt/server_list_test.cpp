#include "nbt/server_list.h"

#include <gtest/gtest.h>

#include "nbt/error.h"
#include "nbt/gzip.h"
#include "nbt/reader.h"
#include "nbt_bytes.h"
#include "support/files.h"
#include "support/shared_fixtures.h"

namespace fernwick::nbt {
namespace {

namespace fs = std::filesystem;
using fernwick::test::read_file;
using fernwick::test::TempFolder;
using fernwick::test::write_file;
using test::NbtBytes;

template <class F>
std::string read_error_of(F read) {
  try {
    read();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

std::string add_error(const fs::path& dir, const std::string& address, const std::string& name) {
  try {
    add_server_entry(dir, address, name);
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(ServerList, NewEntryIsWrittenAsTheGameWritesIt) {
  TempFolder tmp;
  const fs::path game = tmp / "a" / "game";  // missing parents are created
  add_server_entry(game, "play.example:25565", "Play");
  const std::string expected = NbtBytes()
                                   .named(10, "")
                                   .named(9, "servers")
                                   .u8(10)
                                   .u32(1)
                                   .named(8, "name")
                                   .str("Play")
                                   .named(8, "ip")
                                   .str("play.example:25565")
                                   .named(1, "hidden")
                                   .u8(0)
                                   .u8(0)
                                   .u8(0)
                                   .bytes();
  EXPECT_EQ(read_file(game / "servers.dat"), expected);
}

TEST(ServerList, KeepsEveryEntryAndPutsTheAddedOneFirst) {
  const struct {
    const char* what;
    std::string address;
    std::vector<ServerEntry> after;
  } cases[] = {
      {"new address",
       "new.example",
       {{"Added", "new.example"},
        {"Home", "home.example:25565"},
        {"Lobby \xC3\xA9", "lobby.example"}}},
      {"known address moves first and is renamed",
       "lobby.example",
       {{"Added", "lobby.example"}, {"Home", "home.example:25565"}}},
  };
  for (const auto& c : cases) {
    TempFolder tmp;
    write_file(tmp / "servers.dat", test::two_server_list());
    add_server_entry(tmp.path(), c.address, "Added");
    EXPECT_EQ(read_server_list(tmp / "servers.dat"), c.after) << c.what;
    EXPECT_FALSE(fs::exists(tmp / "servers.dat.bak")) << c.what;
  }
}

TEST(ServerList, AMovedEntryKeepsItsOtherKeys) {
  TempFolder tmp;
  write_file(tmp / "servers.dat", test::two_server_list());
  add_server_entry(tmp.path(), "lobby.example", "Again");
  add_server_entry(tmp.path(), "lobby.example", "Latest");
  const NamedTag root = read_nbt(read_file(tmp / "servers.dat"));
  const auto& items = *root.tag.get_if<Compound>()->find("servers")->get_if<List>()->tags();
  ASSERT_EQ(items.size(), 2u);
  const Compound& first = *items[0].get_if<Compound>();
  std::vector<std::string> keys;
  for (const auto& [key, tag] : first.entries) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "ip", "icon", "acceptTextures", "hidden"}));
  EXPECT_EQ(*first.find("name")->get_if<std::string>(), "Latest");
  EXPECT_EQ(*first.find("icon")->get_if<std::string>(), "iVBORw0KGgo=");
}

TEST(ServerList, GzipAndEmptyFilesAreRead) {
  TempFolder tmp;
  write_file(tmp / "gz" / "servers.dat", gzip(test::two_server_list()));
  add_server_entry(tmp / "gz", "x.example", "X");
  EXPECT_EQ(read_server_list(tmp / "gz" / "servers.dat").size(), 3u);

  write_file(tmp / "empty" / "servers.dat", "");
  add_server_entry(tmp / "empty", "x.example", "X");
  EXPECT_EQ(read_server_list(tmp / "empty" / "servers.dat"),
            (std::vector<ServerEntry>{{"X", "x.example"}}));
  EXPECT_FALSE(fs::exists(tmp / "empty" / "servers.dat.bak"));
}

TEST(ServerList, AnUnparsableFileIsKeptAsBackup) {
  for (const std::string& bad :
       {std::string("not nbt at all"),
        NbtBytes().named(10, "").named(8, "servers").str("x").u8(0).bytes(),
        test::two_server_list().substr(0, 20)}) {
    TempFolder tmp;
    write_file(tmp / "servers.dat", bad);
    add_server_entry(tmp.path(), "x.example", "X");
    EXPECT_EQ(read_file(tmp / "servers.dat.bak"), bad);
    EXPECT_EQ(read_server_list(tmp / "servers.dat"),
              (std::vector<ServerEntry>{{"X", "x.example"}}));
  }
}

// A small gzip file can unpack to a list of millions of elements: it is kept as the backup of
// an unparsable file, and reading it costs no more memory than the bounds allow.
TEST(ServerList, AFileThatUnpacksToMillionsOfTagsIsKeptAsBackup) {
  constexpr std::uint32_t kCount = 8u << 20;
  const std::string hostile =
      gzip(NbtBytes().named(10, "").named(9, "servers").u8(10).u32(kCount).bytes() +
           std::string(kCount, '\0') + std::string(1, '\0'));
  ASSERT_LT(hostile.size(), 64u << 10);
  TempFolder tmp;
  write_file(tmp / "servers.dat", hostile);
  EXPECT_EQ(read_error_of([&] { read_server_list(tmp / "servers.dat"); }),
            "NBT data takes more than 16777216 bytes in memory at byte 18");
  add_server_entry(tmp.path(), "x.example", "X");
  EXPECT_EQ(read_file(tmp / "servers.dat.bak"), hostile);
  EXPECT_EQ(read_server_list(tmp / "servers.dat"), (std::vector<ServerEntry>{{"X", "x.example"}}));
}

TEST(ServerList, FailuresLeaveTheOldFile) {
  TempFolder tmp;
  write_file(tmp / "file", "x");
  EXPECT_EQ(add_error(tmp / "file" / "game", "a", "b").rfind("Failed to create game directory ", 0),
            0u);

  // A folder in the place of servers.dat: it cannot be read, and nothing is replaced.
  fs::create_directories(tmp / "dir" / "servers.dat");
  EXPECT_EQ(add_error(tmp / "dir", "a", "b").rfind("Failed to read ", 0), 0u);
  EXPECT_TRUE(fs::is_directory(tmp / "dir" / "servers.dat"));

  // An unparsable file whose backup name is taken by a non-empty folder cannot be set aside.
  write_file(tmp / "bak" / "servers.dat", "garbage");
  write_file(tmp / "bak" / "servers.dat.bak" / "keep", "x");
  EXPECT_EQ(add_error(tmp / "bak", "a", "b").rfind("Failed to rename ", 0), 0u);
  EXPECT_EQ(read_file(tmp / "bak" / "servers.dat"), "garbage");
}

TEST(ServerList, RealServerListKeepsItsEntries) {
  FW_REQUIRE_SHARED_FIXTURE(path, "nbt/servers.dat");
  TempFolder tmp;
  fs::copy_file(path, tmp / "servers.dat");
  const std::vector<ServerEntry> before = read_server_list(tmp / "servers.dat");
  ASSERT_FALSE(before.empty());
  add_server_entry(tmp.path(), "added.example", "Added");
  std::vector<ServerEntry> expected{{"Added", "added.example"}};
  expected.insert(expected.end(), before.begin(), before.end());
  EXPECT_EQ(read_server_list(tmp / "servers.dat"), expected);
}

}  // namespace
}  // namespace fernwick::nbt
