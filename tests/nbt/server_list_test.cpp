/*
 * Checks how servers.dat is edited: each test puts a file in a temporary folder, calls
 * add_server_entry or set_lobby_server_entry, and reads the result back. An edit reads the list,
 * puts its entry first and writes the file again, keeping the other entries; the lobby variant
 * also drops entries whose address ends in a given suffix. A file that cannot be parsed is kept
 * byte for byte under a free backup name before a new list takes its place, while a path that
 * cannot be read stops the edit with an Error. Edits of one file from several threads must run one
 * after the other.
 */
#include "nbt/server_list.h"

#include <thread>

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

// Takes a callable, so that the caller can wrap any read and compare its message. The result "(no
// error)" means that the read succeeded.
template <class F>
std::string read_error_of(F read) {
  try {
    read();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

// Success is reported as text too, so a test can expect either "(no error)" or the start of a
// message. Only Error is caught; another exception fails the test.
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
  // The comparison is with raw NBT, so the file must be written unpacked, with the keys in the
  // order name, ip, hidden. Of the three zero bytes at the end, the first is the value of hidden,
  // the second closes the entry and the third closes the root.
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
  // The address decides whether an entry is known. A new one makes the list grow from two to
  // three; a known one is moved and renamed, so the list stays at two and "Home" slides to second
  // place.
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
    // A backup is made only for a file that could not be parsed, so an ordinary edit must leave
    // none behind.
    EXPECT_FALSE(fs::exists(tmp / "servers.dat.bak")) << c.what;
  }
}

TEST(ServerList, AMovedEntryKeepsItsOtherKeys) {
  TempFolder tmp;
  write_file(tmp / "servers.dat", test::two_server_list());
  // The first call moves the entry from second to first place, the second finds it already there.
  // Both must edit the existing compound instead of building a new one, or the icon would be lost.
  add_server_entry(tmp.path(), "lobby.example", "Again");
  add_server_entry(tmp.path(), "lobby.example", "Latest");
  const NamedTag root = read_nbt(read_file(tmp / "servers.dat"));
  // The reference points into root, so root has to stay alive while the items are inspected.
  const auto& items = *root.tag.get_if<Compound>()->find("servers")->get_if<List>()->tags();
  ASSERT_EQ(items.size(), 2u);
  const Compound& first = *items[0].get_if<Compound>();
  std::vector<std::string> keys;
  for (const auto& [key, tag] : first.entries) keys.push_back(key);
  // The sample entry has no hidden key, so the edit appends one at the end, while the name is
  // changed in its old position. The second edit must not append hidden again.
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "ip", "icon", "acceptTextures", "hidden"}));
  EXPECT_EQ(*first.find("name")->get_if<std::string>(), "Latest");
  EXPECT_EQ(*first.find("icon")->get_if<std::string>(), "iVBORw0KGgo=");
}

TEST(ServerList, GzipAndEmptyFilesAreRead) {
  TempFolder tmp;
  write_file(tmp / "gz" / "servers.dat", gzip(test::two_server_list()));
  add_server_entry(tmp / "gz", "x.example", "X");
  // The two packed entries and the added one make three, so the packed list was unpacked and not
  // set aside as broken.
  EXPECT_EQ(read_server_list(tmp / "gz" / "servers.dat").size(), 3u);

  // A file of no bytes counts as an empty list, although read_nbt refuses empty input. There is
  // nothing to save, hence no backup.
  write_file(tmp / "empty" / "servers.dat", "");
  add_server_entry(tmp / "empty", "x.example", "X");
  EXPECT_EQ(read_server_list(tmp / "empty" / "servers.dat"),
            (std::vector<ServerEntry>{{"X", "x.example"}}));
  EXPECT_FALSE(fs::exists(tmp / "empty" / "servers.dat.bak"));
}

TEST(ServerList, AnUnparsableFileIsKeptAsBackup) {
  // Three ways to be unusable: bytes that are no NBT, valid NBT whose "servers" is a string and
  // not a list, and a list cut off early. The headers up to the list's count take 18 bytes, so a
  // cut at 20 ends inside the first key's name length.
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
  // The first zeros are 8,388,608 empty compounds of one byte each, and the last one closes the
  // root. The data is complete, so only its size in memory speaks against it.
  const std::string hostile =
      gzip(NbtBytes().named(10, "").named(9, "servers").u8(10).u32(kCount).bytes() +
           std::string(kCount, '\0') + std::string(1, '\0'));
  // Makes sure that the packed file stays under 64 KiB, so a check of the file size alone would
  // not reveal what it unpacks to.
  ASSERT_LT(hostile.size(), 64u << 10);
  TempFolder tmp;
  write_file(tmp / "servers.dat", hostile);
  // The bound here is 16 MiB, a quarter of the 64 MiB that read_nbt applies by default. The offset
  // counts unpacked bytes: 3 for the root header, 10 for the "servers" header, 1 for the element
  // type and 4 for the count give 18, so the refusal comes before the first element.
  EXPECT_EQ(read_error_of([&] { read_server_list(tmp / "servers.dat"); }),
            "NBT data takes more than 16777216 bytes in memory at byte 18");
  add_server_entry(tmp.path(), "x.example", "X");
  // The backup holds the file as it was found, still packed.
  EXPECT_EQ(read_file(tmp / "servers.dat.bak"), hostile);
  EXPECT_EQ(read_server_list(tmp / "servers.dat"), (std::vector<ServerEntry>{{"X", "x.example"}}));
}

TEST(ServerList, FailuresLeaveTheOldFile) {
  TempFolder tmp;
  write_file(tmp / "file", "x");
  // A regular file stands where a parent folder is needed, so the game folder cannot be created. A
  // result of 0 from rfind with start 0 means that the text begins with the given words; the rest,
  // which varies with the path and the system, is not compared.
  EXPECT_EQ(add_error(tmp / "file" / "game", "a", "b").rfind("Failed to create game directory ", 0),
            0u);

  // A folder in the place of servers.dat: it cannot be read, and nothing is replaced.
  fs::create_directories(tmp / "dir" / "servers.dat");
  // Unreadable is not the same as unparsable: a path that cannot be read gives an error and no
  // backup, because its content is unknown.
  EXPECT_EQ(add_error(tmp / "dir", "a", "b").rfind("Failed to read ", 0), 0u);
  EXPECT_TRUE(fs::is_directory(tmp / "dir" / "servers.dat"));

  // An unparsable file whose backup name is taken is kept under the next free name.
  write_file(tmp / "bak" / "servers.dat", "garbage");
  // Writing a file below servers.dat.bak makes that name a folder with content, which the backup
  // must neither replace nor write into.
  write_file(tmp / "bak" / "servers.dat.bak" / "keep", "x");
  EXPECT_EQ(add_error(tmp / "bak", "a", "b"), "(no error)");
  EXPECT_EQ(read_file(tmp / "bak" / "servers.dat.bak.1"), "garbage");
  EXPECT_EQ(read_file(tmp / "bak" / "servers.dat.bak" / "keep"), "x");
}

// The first backup holds the user's list; a later broken file must not take its place.
TEST(ServerList, ALaterUnparsableFileKeepsTheEarlierBackup) {
  TempFolder tmp;
  write_file(tmp / "servers.dat", "first broken list");
  add_server_entry(tmp.path(), "x.example", "X");
  // Overwrites the list that the first edit had written, which is why the final list holds Y alone
  // and not X.
  write_file(tmp / "servers.dat", "second broken list");
  add_server_entry(tmp.path(), "y.example", "Y");
  EXPECT_EQ(read_file(tmp / "servers.dat.bak"), "first broken list");
  EXPECT_EQ(read_file(tmp / "servers.dat.bak.1"), "second broken list");
  EXPECT_EQ(read_server_list(tmp / "servers.dat"), (std::vector<ServerEntry>{{"Y", "y.example"}}));
}

// Edits of one file from several threads (the page's add_server_to_list and a lobby
// preparation) are read, changed and written one after the other: none is lost.
TEST(ServerList, EditsOfOneFileAtOnceLoseNothing) {
  TempFolder tmp;
  std::vector<std::jthread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 15; ++i) {
        // The thread and round numbers make each address unique, so no edit replaces the entry of
        // another and a missing one can only be a lost update.
        const auto address = "s" + std::to_string(t) + "-" + std::to_string(i) + ".example";
        if (t % 2 == 0) {
          add_server_entry(tmp.path(), address, "S");
        } else {
          // None of the addresses ends in this suffix, so the lobby edits remove nothing. With
          // ".example" as the suffix they would drop the other entries and the count would mean
          // nothing.
          set_lobby_server_entry(tmp.path(), address, "L", ".elsewhere.example");
        }
      }
    });
  }
  // Destroying a jthread joins it, so all edits are finished before the file is read. Six threads
  // with 15 rounds each give 90 entries.
  threads.clear();
  EXPECT_EQ(read_server_list(tmp / "servers.dat").size(), 90u);
}

TEST(ServerList, TheLobbyEntryReplacesEarlierLobbiesAndKeepsTheRest) {
  TempFolder tmp;
  const std::string list = NbtBytes()
                               .named(10, "")
                               .named(9, "servers")
                               .u8(10)
                               .u32(5)
                               // an earlier lobby
                               .named(8, "ip")
                               .str("old.play.fernwick.app")
                               .named(8, "name")
                               .str("Fernwick: old")
                               .u8(0)
                               // a user's server
                               .named(8, "ip")
                               .str("home.example")
                               .named(8, "name")
                               .str("Home")
                               .u8(0)
                               // the suffix in other letter case is not a relay
                               .named(8, "ip")
                               .str("x.PLAY.fernwick.app")
                               .named(8, "name")
                               .str("Case")
                               .u8(0)
                               // the lobby's own address, with an icon and hidden 1
                               .named(8, "ip")
                               .str("new.play.fernwick.app")
                               .named(8, "icon")
                               .str("png")
                               .named(1, "hidden")
                               .u8(1)
                               .u8(0)
                               // an entry without ip
                               .named(8, "name")
                               .str("No address")
                               .u8(0)
                               .u8(0)
                               .bytes();
  write_file(tmp / "servers.dat", list);
  // The last argument is the suffix that marks an address as an earlier lobby. Of the five
  // entries, the old lobby is dropped and the one with the lobby's own address moves first, which
  // leaves four.
  set_lobby_server_entry(tmp.path(), "new.play.fernwick.app", "Co-op 1.20.1", ".play.fernwick.app");
  EXPECT_EQ(read_server_list(tmp / "servers.dat"),
            (std::vector<ServerEntry>{{"Fernwick: Co-op 1.20.1", "new.play.fernwick.app"},
                                      {"Home", "home.example"},
                                      {"Case", "x.PLAY.fernwick.app"},
                                      {"No address", ""}}));
}

TEST(ServerList, HostileListsAreSetAsideWithoutTheirDeclaredSize) {
  // The count promises 100,000,000 compounds, but a single byte follows it. The list must be
  // refused whether it arrives plain or packed, and here the lobby edit takes the backup path that
  // the other tests reach through add_server_entry.
  for (const std::string& hostile :
       {NbtBytes().named(10, "").named(9, "servers").u8(10).u32(100'000'000).u8(0).bytes(),
        gzip(NbtBytes().named(10, "").named(9, "servers").u8(10).u32(100'000'000).u8(0).bytes())}) {
    TempFolder tmp;
    write_file(tmp / "servers.dat", hostile);
    set_lobby_server_entry(tmp.path(), "a.play.fernwick.app", "L", ".play.fernwick.app");
    EXPECT_EQ(read_file(tmp / "servers.dat.bak"), hostile);
    EXPECT_EQ(read_server_list(tmp / "servers.dat"),
              (std::vector<ServerEntry>{{"Fernwick: L", "a.play.fernwick.app"}}));
  }
}

TEST(ServerList, RealServerListKeepsItsEntries) {
  FW_REQUIRE_SHARED_FIXTURE(path, "nbt/servers.dat");
  TempFolder tmp;
  // Works on a copy, so the shared fixture stays as it is for other tests.
  fs::copy_file(path, tmp / "servers.dat");
  const std::vector<ServerEntry> before = read_server_list(tmp / "servers.dat");
  ASSERT_FALSE(before.empty());
  add_server_entry(tmp.path(), "added.example", "Added");
  std::vector<ServerEntry> expected{{"Added", "added.example"}};
  // What the reader found before the edit must follow the added entry in the same order, so the
  // test needs no knowledge of the entries in the fixture.
  expected.insert(expected.end(), before.begin(), before.end());
  EXPECT_EQ(read_server_list(tmp / "servers.dat"), expected);
}

}  // namespace
}  // namespace fernwick::nbt
