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

TEST(IniFileTest, ReadsSectionsLooseKeysByteOrderMarkAndQuotedValues) {
  const IniFile file = parse_ini(
      "\xEF\xBB\xBF"
      "name=Before=Any\r\n; comment\n[General]\nJvmArgs = -Xmx2G -Da=b\nnotes=\"a\\nb \\\"q\\\"\"\n"
      "empty=\n[Other]\nname=x\n");
  EXPECT_EQ(file.loose.at("name"), "Before=Any");
  const IniSection* general = file.section("General");
  ASSERT_NE(general, nullptr);
  EXPECT_EQ(general->at("JvmArgs"), "-Xmx2G -Da=b");
  EXPECT_EQ(general->at("notes"), "a\nb \"q\"");
  EXPECT_EQ(general->at("empty"), "");
  EXPECT_EQ(file.section("general"), nullptr);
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
  const auto file = [&](const std::string& name, const std::string& text) {
    std::ofstream(temp / name, std::ios::binary) << text;
    return temp / name;
  };
  EXPECT_EQ(read_json_file<Pair>(file("bom.json", "\xEF\xBB\xBF{\"a\":\"x\"}"))->a, "x");
  EXPECT_FALSE(read_json_file<Pair>(file("trailing.json", "{\"a\":\"x\"} x")));
  EXPECT_FALSE(read_json_file<Pair>(file("twice.json", "{\"a\":\"x\",\"a\":\"y\"}")));
  EXPECT_FALSE(read_json_file<Pair>(file("type.json", "{\"a\":1}")));
  EXPECT_FALSE(read_json_file<Pair>(temp / "missing.json"));
  EXPECT_TRUE(read_json_value(file("value.json", " [1] \n")));
}

}  // namespace
}  // namespace fernwick::import::instance
