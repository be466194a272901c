// The INI, properties and JSON reading of other launchers' files.
#include <gtest/gtest.h>

#include "import/instance/ini_file.h"
#include "import/instance/json_file.h"
#include "import/instance/properties_file.h"
#include "serde/record.h"
#include "support/files.h"

#include <fstream>

namespace fernwick::import::instance {
namespace {

TEST(IniFileTest, ReadsSectionsLooseKeysAndTheByteOrderMark) {
  // The byte order mark has to be skipped, or it would become part of the first key. Only the
  // first "=" divides a line, so the value "Before=Any" keeps its own. Keys ahead of any section
  // go to loose, and section names are matched by case.
  const IniFile file = parse_ini(
      "\xEF\xBB\xBF"
      "name=Before=Any\r\n# comment\n[General]\nJvmArgs = -Xmx2G -Da=b\nempty=\n"
      "[Other]\nname=x\n");
  EXPECT_EQ(file.loose.at("name"), "Before=Any");
  const IniSection* general = file.section("General");
  ASSERT_NE(general, nullptr);
  EXPECT_EQ(general->at("JvmArgs"), "-Xmx2G -Da=b");
  EXPECT_EQ(general->at("empty"), "");
  EXPECT_EQ(file.section("Other")->at("name"), "x");
  EXPECT_EQ(file.section("general"), nullptr);
}

// instance.cfg as the launchers of the MMC family write it: Prism through Qt's QSettings (its
// files hold ConfigVersion; built with Qt 5 it writes non-ASCII text as \x escapes of UTF-16
// units), MultiMC with its own escapes. Each value reads as the launcher that wrote it means it.
TEST(IniFileTest, ValuesReadAsTheLauncherThatWroteThemMeansThem) {
  struct Case {
    std::string file;
    std::string key;
    std::string expected;
  };
  // ConfigVersion selects the reading. With it, ";" outside quotes starts a comment and "Issue #5"
  // stays whole; without it, "#" starts a comment unless written "\#", and "a; b, c" stays whole.
  // Quotes around a value are dropped in the first reading, while "Quoted" Pack keeps them in the
  // second.
  const std::string prism = "[General]\nConfigVersion=1.2\nInstanceType=OneSix\n";
  // In the rows with \x escapes, \xd83d\xde00 is a surrogate pair and becomes one character,
  // U+1F600, of four UTF-8 bytes. The lone \xd83d before "!" has no partner and becomes U+FFFD,
  // the bytes EF BF BD. The digits after an escape are written \x31 and \x32, since a plain digit
  // there would be read as part of the escape.
  const Case cases[] = {
      {prism + "notes=Line one\\nLine two\\n\\tIndented\n", "notes",
       "Line one\nLine two\n\tIndented"},
      {prism + "JavaPath=C:\\\\Program Files\\\\Java\\\\bin\\\\javaw.exe\n", "JavaPath",
       "C:\\Program Files\\Java\\bin\\javaw.exe"},
      {prism + "JvmArgs=\"-Xmx4G -Dlog4j.configurationFile=log4j2.xml\"\n", "JvmArgs",
       "-Xmx4G -Dlog4j.configurationFile=log4j2.xml"},
      {prism + "name=The \\\"Best\\\" Pack\n", "name", "The \"Best\" Pack"},
      {prism + "notes=\"  padded; with, commas  \"\n", "notes", "  padded; with, commas  "},
      {prism + "notes=\"\"\n", "notes", ""},
      {prism + "name=@@home\n", "name", "@home"},
      {prism + "name=\xD0\x9C\xD0\xBE\xD0\xB9 \xD0\xBC\xD0\xB8\xD1\x80\n", "name",
       "\xD0\x9C\xD0\xBE\xD0\xB9 \xD0\xBC\xD0\xB8\xD1\x80"},
      {prism + "name=\\x41c\\x43e\\x439 \\x43c\\x438\\x440 \\xd83d\\xde00\n", "name",
       "\xD0\x9C\xD0\xBE\xD0\xB9 \xD0\xBC\xD0\xB8\xD1\x80 \xF0\x9F\x98\x80"},
      {prism + "notes=caf\\xe9\\x31 \\x1\\x32\\xd83d!\n", "notes",
       "caf\xC3\xA9\x31 \x01\x32\xEF\xBF\xBD!"},
      {prism + "notes=text   ; a comment\nname=x\n", "notes", "text"},
      {prism + "notes=Issue #5\n", "notes", "Issue #5"},
      {prism + "notes=kept \\t\n", "notes", "kept \t"},
      {prism + "notes=first \\\nsecond\n", "notes", "first second"},
      {"[General]\r\nConfigVersion=1.2\r\nnotes=a\\nb\r\nname=x\r\n", "notes", "a\nb"},
      {"[General]\rConfigVersion=1.2\rname=Caf\\xe9\rnotes=\"a; b\"\r", "name", "Caf\xC3\xA9"},
      {"[General]\rConfigVersion=1.2\rname=Caf\\xe9\rnotes=\"a; b\"\r", "notes", "a; b"},
      {"ConfigVersion=1.2\r[General]\rMaxMemAlloc=4096\r", "MaxMemAlloc", "4096"},
      {"ConfigVersion=1.2\n[general]\nname=lower case\n", "name", "lower case"},
      {"InstanceType=OneSix\nnotes=Line one\\nLine two\\n\\tIndented\nname=x\n", "notes",
       "Line one\nLine two\n\tIndented"},
      {"notes=C:\\\\Games\\\\new \\#1 # a comment\n", "notes", "C:\\Games\\new #1"},
      {"name=\"Quoted\" Pack\n", "name", "\"Quoted\" Pack"},
      {"notes=a; b, c\n", "notes", "a; b, c"},
      {"name=x\nnotes=typed on\r\\nWindows\n", "notes", "typed on\r\nWindows"},
      {"\xEF\xBB\xBFname=Win\r\nnotes=a\\nb\\\r\n", "notes", "a\nb"},
  };
  for (const auto& c : cases) {
    const IniFile file = parse_ini(c.file);
    const IniSection* keys = file.section("General");
    // The rows without a [General] section keep their keys in loose, so one lookup serves both
    // layouts.
    if (keys == nullptr) keys = &file.loose;
    const auto value = keys->find(c.key);
    ASSERT_NE(value, keys->end()) << c.file;
    EXPECT_EQ(value->second, c.expected) << c.file;
  }
}

// Prism drops one pair of double quotes around a value that holds ";", "=" or "," when it reads
// a file without ConfigVersion (after MultiMC's escapes) or of ConfigVersion 1.1 (after
// QSettings' reading); a file of 1.2 keeps what QSettings reads.
TEST(IniFileTest, AQuotedValueLosesOnePairOfQuotesWherePrismDropsThem) {
  struct Case {
    std::string file;
    std::string expected;
  };
  // The two versions part on the value "\"env mesa=true\"". QSettings' reading removes the outer
  // quotes and unescapes the inner ones, which leaves "env mesa=true" in quotes; 1.1 then drops
  // that pair and 1.2 keeps it.
  const std::string v11 = "[General]\nConfigVersion=1.1\n";
  const std::string v12 = "[General]\nConfigVersion=1.2\n";
  // The pair goes only if it encloses the whole value: "-Da=b" -Dc stays as it is, and a value
  // that is one single quote has no pair to lose. Only one pair goes, so ""-Da=b"" keeps the inner
  // one. "-Xmx2G" holds none of the three characters and keeps its quotes. The last row shows that
  // a quoted ConfigVersion counts as well.
  const Case cases[] = {
      {R"(JvmArgs="\"$INST_JAVA\" -jar packwiz-installer-bootstrap.jar link =")",
       R"("$INST_JAVA" -jar packwiz-installer-bootstrap.jar link =)"},
      {"JvmArgs=\"-Da=b\"  \n", "-Da=b"},
      {"JvmArgs=\"a; b\"\n", "a; b"},
      {"JvmArgs=\"a, b\"\n", "a, b"},
      {"JvmArgs=\"\"-Da=b\"\"\n", "\"-Da=b\""},
      {"JvmArgs=\"=\"\n", "="},
      {"JvmArgs=\"-Xmx2G\"\n", "\"-Xmx2G\""},
      {"JvmArgs=\"-Da=b\" -Dc\n", "\"-Da=b\" -Dc"},
      {"JvmArgs=\"\n", "\""},
      {v11 + R"(JvmArgs="\"env mesa=true\"")", "env mesa=true"},
      {"ConfigVersion=1.1\r\nJvmArgs=\"\\\"a;b\\\"\"\r\n", "a;b"},
      {v11 + R"(JvmArgs="\"-Xmx2G\"")", "\"-Xmx2G\""},
      {v11 + "JvmArgs=\"-Da=b\"\n", "-Da=b"},
      {v12 + R"(JvmArgs="\"env mesa=true\"")", "\"env mesa=true\""},
      {"[General]\nConfigVersion=\"1.1\"\nJvmArgs=\"\\\"-Da=b\\\"\"\n", "-Da=b"},
  };
  for (const auto& c : cases) {
    const IniFile file = parse_ini(c.file);
    const IniSection* keys = file.section("General");
    if (keys == nullptr) keys = &file.loose;
    const auto value = keys->find("JvmArgs");
    ASSERT_NE(value, keys->end()) << c.file;
    EXPECT_EQ(value->second, c.expected) << c.file;
  }
}

TEST(PropertiesFileTest, ReadsJavaPropertiesWithEscapes) {
  const auto properties = parse_properties(
      "# comment\n  ! also\nminecraft.gamedir = D:\\\\games\\\\mc  \r\n"
      "a=\\u0041\\u00e9\\ud83d\\ude00\\ud800x\nno separator\nb=1\nb=2\nc=tab\\there\\\n");
  EXPECT_EQ(properties.at("minecraft.gamedir"), "D:\\games\\mc  ");
  EXPECT_EQ(properties.at("a"), "A\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBDx");
  EXPECT_EQ(properties.at("b"), "2");
  EXPECT_EQ(properties.at("c"), "tab\there");
  EXPECT_FALSE(properties.contains("no separator"));
}

}  // namespace

struct Pair {
  std::string a;
};

}  // namespace fernwick::import::instance

// Has to be declared before the test below makes the compiler instantiate Record for Pair, so the
// unnamed namespace is closed above and opened again afterwards.
template <>
struct fernwick::serde::Record<fernwick::import::instance::Pair> {
  using T = fernwick::import::instance::Pair;
  static constexpr std::string_view name = "Pair";
  static constexpr auto fields = std::tuple{field("a", &T::a)};
};

namespace fernwick::import::instance {
namespace {

TEST(JsonFileTest, SkipsAByteOrderMarkAndRefusesWhatDoesNotRead) {
  fernwick::test::TempFolder temp;
  // Returns the path it wrote, so that each check can write and read in one expression.
  const auto file = [&](const std::string& name, const std::string& text) {
    std::ofstream(temp / name, std::ios::binary) << text;
    return temp / name;
  };
  EXPECT_EQ(read_json_file<Pair>(file("bom.json", "\xEF\xBB\xBF{\"a\":\"x\"}"))->a, "x");
  // A file reads completely or not at all: text after the value, a key given twice, a wrong type
  // and a missing file each give an empty result instead of an exception.
  EXPECT_FALSE(read_json_file<Pair>(file("trailing.json", "{\"a\":\"x\"} x")));
  EXPECT_FALSE(read_json_file<Pair>(file("twice.json", "{\"a\":\"x\",\"a\":\"y\"}")));
  EXPECT_FALSE(read_json_file<Pair>(file("type.json", "{\"a\":1}")));
  EXPECT_FALSE(read_json_file<Pair>(temp / "missing.json"));
  // Blanks and a line end around the value are not trailing text.
  EXPECT_TRUE(read_json_value(file("value.json", " [1] \n")));
}

}  // namespace
}  // namespace fernwick::import::instance
