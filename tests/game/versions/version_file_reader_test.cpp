/*
 * Checks where a version file lies below a game folder and how it is read. The tests write small
 * files into a temporary folder, read them and compare either the main class or the kind and text
 * of the error. Trouble in getting text from the file counts as IO, and text that is not proper
 * JSON counts as Json.
 */
#include "game/versions/version_file_reader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/files.h"
#include "support/run_async.h"

namespace fernwick::game::versions {
namespace {

void write(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(VersionFileReader, ReadsTheFileOrSaysWhyNot) {
  test::TempFolder temp;
  const auto good = version_file_path(temp.path(), "1.21");
  // The id appears twice in the path, as the folder and as the file name.
  EXPECT_EQ(good, temp.path() / "versions" / "1.21" / "1.21.json");
  write(good, R"({"id":"1.21","mainClass":"M"})");
  write(temp / "empty.json", "");
  write(temp / "trailing.json", "{} x");
  // A lone byte E9 is é in Latin-1 but starts a longer sequence in UTF-8, so the quote after it
  // makes the text invalid.
  write(temp / "latin1.json", "{\"id\":\"caf\xe9\"}");
  // Saved by an editor on Windows: the game's launchers skip the byte-order mark.
  write(temp / "bom.json", "\xEF\xBB\xBF{\"id\":\"1.21\",\"mainClass\":\"M\"}");

  // An empty kind means that the read should succeed, and text is then not looked at.
  struct Case {
    std::filesystem::path path;
    std::optional<ManifestError::Kind> kind;
    std::string text;
  };
  const Case cases[] = {
      {good, std::nullopt, ""},
      {temp / "bom.json", std::nullopt, ""},
      {temp / "missing.json", ManifestError::Kind::IO, "No such file or directory"},
      {temp / "latin1.json", ManifestError::Kind::IO, "stream did not contain valid UTF-8"},
      {temp / "empty.json", ManifestError::Kind::Json,
       "EOF while parsing a value at line 1 column 0"},
      {temp / "trailing.json", ManifestError::Kind::Json, "trailing characters at line 1 column 4"},
  };
  for (const Case& c : cases) {
    auto result = test::run_async(read_version_file(c.path));
    SCOPED_TRACE(c.path.string());
    if (!c.kind) {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(result->main_class, "M");
      // A successful result holds no error, so the checks below must be skipped.
      continue;
    }
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), *c.kind);
    EXPECT_STREQ(result.error().what(), c.text.c_str());
  }
}

}  // namespace
}  // namespace fernwick::game::versions
