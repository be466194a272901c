/*
 * Drives MainMedia in a temporary home, with the port, the clock, the selection and the opener
 * supplied by the fixture. Files normally go from a source folder into the media folder through
 * add, and the other calls then list, select, remove or show what lies there. Every MainMedia of
 * one test uses the same selection and opener, so their state outlives a single object. Refusals
 * arrive as MediaError, and the tests compare its text. The last test needs none of this and
 * checks media_kind on plain names.
 */
#include "media/main_media.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "media/media_name.h"
#include "platform/opener.h"
#include "support/temp_home.h"

namespace fernwick::media {
namespace {

namespace fs = std::filesystem;

// The selection as the settings keep it, counting the writes of the settings file.
class MemorySelection : public MediaSelection {
 public:
  std::optional<std::string> selected() override { return value; }
  void select(const std::string& name) override {
    value = name;
    ++writes;
  }
  // Counts a write only if the name matches, so removing an unselected file leaves the counter
  // alone.
  void clear_if_selected(const std::string& name) override {
    if (value == name) {
      value.reset();
      ++writes;
    }
  }
  // Counts a write even when nothing is selected, which the last step of the selection test relies
  // on.
  void clear() override {
    value.reset();
    ++writes;
  }
  // Tests set this directly to start from a given selection, and doing so does not count as a
  // write.
  std::optional<std::string> value;
  int writes = 0;
};

class MainMediaTest : public test::TempHomeTest {
 protected:
  // Makes a new MainMedia over the shared members. A port of nullopt plays a video server that did
  // not start. The clock is fixed, so the v= part of each URL is known beforehand.
  MainMedia media(std::optional<std::uint16_t> port = 4321) {
    return MainMedia({media_dir(),
                      [this, port] {
                        ++port_requests_;
                        return port;
                      },
                      [] { return std::uint64_t{1700000000123}; }, &selection_, &opener_});
  }
  // Only names the folder. Creating it is left to put or to MainMedia, so tests can also begin
  // without it.
  fs::path media_dir() const { return home() / ".fernwick" / "media"; }
  // Writes the file to be added, replacing an earlier one of the same name. The stream is a
  // temporary that closes at the end of its statement, so the content is complete before add reads
  // it.
  fs::path source(const std::string& name, const std::string& content = "bytes") {
    fs::create_directories(home() / "pics");
    std::ofstream(home() / "pics" / name, std::ios::binary) << content;
    return home() / "pics" / name;
  }
  // Places a file straight into the media folder, past the name cleaning and type check of add.
  void put(const std::string& name) {
    fs::create_directories(media_dir());
    std::ofstream(media_dir() / name) << "x";
  }
  // Gives the text of the MediaError, or an empty string if nothing was thrown. Any other
  // exception passes through and fails the test.
  static std::string failure(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const MediaError& e) {
      return e.what();
    }
    return "";
  }

  MemorySelection selection_;
  platform::RecordingOpener opener_;
  int port_requests_ = 0;
};

TEST_F(MainMediaTest, AddCopiesUnderACleanedFreeName) {
  struct Case {
    std::string source, stored, kind, url_name;
  };
  // Two Cyrillic words in UTF-8, two bytes per letter. In the URL each byte is escaped by itself,
  // so the first letter becomes %D0%9C and the space %20.
  const std::string cyrillic = "\xD0\x9C\xD0\xBE\xD0\xB9 \xD1\x84\xD0\xBE\xD0\xBD";
  // The order of the rows matters: the three a.png rows meet the files stored before them and get
  // a free number. Cleaning drops brackets and outer spaces but keeps inner ones, so "  clip
  // (1).webm" becomes "clip  1.webm". The brackets of an added number stay and are escaped in the
  // URL.
  const std::vector<Case> cases = {
      {"Photo.JPG", "Photo.jpg", "image", "Photo.jpg"},
      {cyrillic + "!.png", cyrillic + ".png", "image",
       "%D0%9C%D0%BE%D0%B9%20%D1%84%D0%BE%D0%BD.png"},
      {"!!!.png", "media.png", "image", "media.png"},
      {"  clip  (1).webm", "clip  1.webm", "video", "clip%20%201.webm"},
      {"a.png", "a.png", "image", "a.png"},
      {"a.png", "a (1).png", "image", "a%20%281%29.png"},
      {"a.png", "a (2).png", "image", "a%20%282%29.png"},
  };
  auto m = media();
  for (const Case& c : cases) {
    const MediaEntry entry = m.add(source(c.source, "content of " + c.source));
    EXPECT_EQ(entry, (MediaEntry{c.stored,
                                 "http://127.0.0.1:4321/media/" + c.url_name + "?v=1700000000123",
                                 c.kind}));
    std::ifstream copied(media_dir() / c.stored);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "content of " + c.source);
    // The file is copied, not moved, so the source must still be there.
    EXPECT_TRUE(fs::exists(home() / "pics" / c.source));
  }
  // Adding a file does not select it.
  EXPECT_FALSE(selection_.value);
}

TEST_F(MainMediaTest, AddRefusesFilesItCannotServe) {
  auto m = media();
  // A leading dot belongs to the name, so ".png" has no extension. "clip." does have one, which is
  // empty, and therefore gets the other message with nothing after the colon.
  EXPECT_EQ(failure([&] { m.add(source(".png")); }), "file has no extension");
  EXPECT_EQ(failure([&] { m.add(source("noext")); }), "file has no extension");
  EXPECT_EQ(failure([&] { m.add(source("clip.MKV")); }), "unsupported media type: mkv");
  EXPECT_EQ(failure([&] { m.add(source("clip.")); }), "unsupported media type: ");
  // Finding the text at position 0 means the message starts with it. The rest depends on the
  // system's own error text and is left open.
  EXPECT_EQ(
      failure([&] { m.add(home() / "missing.png"); }).rfind("failed to copy the media file: ", 0),
      0u);
  // Either state is accepted, a folder never made or one left empty. The first half also keeps
  // is_empty from throwing on a missing path.
  EXPECT_TRUE(!fs::exists(media_dir()) || fs::is_empty(media_dir()));
}

TEST_F(MainMediaTest, ListKeepsRegularFilesOfKnownKindsSortedByBytes) {
  // A missing folder gives an empty list, and the port is not even asked for, so listing nothing
  // does not need the server.
  EXPECT_TRUE(media().list().empty());
  EXPECT_EQ(port_requests_, 0);
  for (const char* name : {"b.mp4", "A.png", "readme.txt"}) put(name);
  // A directory with a known extension must still be left out.
  fs::create_directories(media_dir() / "c.png");
  const auto entries = media().list();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "A.png");
  EXPECT_EQ(entries[1].name, "b.mp4");
  EXPECT_EQ(entries[1].kind, "video");
}

// The port is needed only for the URL of an entry, so add fails after the file has been copied,
// and the copy stays. Listing it then fails for the same reason.
TEST_F(MainMediaTest, WithoutTheVideoServerEntriesFailAfterTheCopy) {
  auto m = media(std::nullopt);
  EXPECT_EQ(failure([&] { m.add(source("a.png")); }), "video server failed to start");
  EXPECT_TRUE(fs::exists(media_dir() / "a.png"));
  EXPECT_EQ(failure([&] { m.list(); }), "video server failed to start");
}

TEST_F(MainMediaTest, SelectAndDeleteRefuseNamesOutsideTheFolder) {
  put("x.png");
  auto m = media();
  // Two dots are refused even inside a name. The last entry gives its length, 6, so that the NUL
  // byte becomes part of the string.
  const std::vector<std::string> names = {
      "../x.png", ".x.png", "a..b.png", "x/y.png", "x\\y.png", "", std::string("x.png\0", 6)};
  for (const std::string& name : names) {
    EXPECT_EQ(failure([&] { m.select(name); }), "invalid media name") << name;
    EXPECT_EQ(failure([&] { m.remove(name); }), "invalid media name") << name;
  }
  // A well-formed name without a file gets its own message, and it too leaves the stored selection
  // untouched.
  EXPECT_EQ(failure([&] { m.select("none.png"); }), "media file not found");
  EXPECT_EQ(selection_.writes, 0);
  EXPECT_TRUE(fs::exists(media_dir() / "x.png"));
}

TEST_F(MainMediaTest, SelectionFollowsSelectDeleteAndClear) {
  put("x.png");
  put("y.png");
  put("notes.txt");
  auto m = media();
  EXPECT_EQ(m.get(), std::nullopt);
  EXPECT_EQ(m.select("x.png").name, "x.png");
  EXPECT_EQ(m.get()->name, "x.png");

  // A file of unknown kind is stored as the selection and then refused.
  EXPECT_EQ(failure([&] { m.select("notes.txt"); }), "unsupported media type");
  EXPECT_EQ(selection_.value, "notes.txt");
  m.select("x.png");

  // Removing a file that is not selected keeps the selection, while removing the selected one
  // drops it.
  m.remove("y.png");
  EXPECT_FALSE(fs::exists(media_dir() / "y.png"));
  EXPECT_EQ(selection_.value, "x.png");
  m.remove("x.png");
  EXPECT_FALSE(fs::exists(media_dir() / "x.png"));
  EXPECT_EQ(selection_.value, std::nullopt);

  // A name without a file is no failure and still drops a selection equal to it.
  selection_.value = "gone.png";
  // A selection whose file is missing reads as no selection.
  EXPECT_EQ(m.get(), std::nullopt);
  m.remove("gone.png");
  EXPECT_EQ(selection_.value, std::nullopt);

  // The earlier steps have written too, so only the difference counts. The selection is already
  // empty here and clear still writes once.
  const int writes = selection_.writes;
  m.clear();
  EXPECT_EQ(selection_.writes, writes + 1);
}

// The folder does not exist beforehand, so it has to be created before the opener gets its path.
TEST_F(MainMediaTest, OpenDirCreatesTheFolderAndShowsIt) {
  media().open_dir();
  EXPECT_TRUE(fs::is_directory(media_dir()));
  EXPECT_EQ(opener_.calls(),
            (std::vector<platform::RecordingOpener::Call>{{"open_path", media_dir().string()}}));
}

TEST(MediaKind, ReadsTheLastExtensionWithoutCase) {
  // Only the part after the last dot of the file name counts, so the dot in "dir.png/readme" gives
  // no kind. An extension that is not valid UTF-8 also gives none.
  const std::vector<std::pair<std::string, std::optional<std::string_view>>> cases = {
      {"a.MP4", "video"},
      {"a.m4v", "video"},
      {"a.WebM", "video"},
      {"a.gif", "image"},
      {"a.Png", "image"},
      {"a.jpg", "image"},
      {"a.JPEG", "image"},
      {"a.webp", "image"},
      {"a.mkv", std::nullopt},
      {".png", std::nullopt},
      {"png", std::nullopt},
      {"a.", std::nullopt},
      {"dir.png/readme", std::nullopt},
      {"a.\xFF", std::nullopt},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(media_kind(name), kind) << name;
}

}  // namespace
}  // namespace fernwick::media
