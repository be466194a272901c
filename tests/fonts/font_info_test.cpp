/*
 * These tests drive installed_font_families, classify_font, is_symbol_font and the JSON form of
 * FontInfo without touching the fonts of the machine. A FakeFontShape scripts one font.
 * FakeCollection hands the shape to a FakeFamily, which hands it to a FakeFace, so one struct
 * decides what the code under test sees at each level. The collection also records the names it is
 * asked for, which lets a test check the lookups as well as the result.
 */
#include "fonts/font_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "serde/json.h"

namespace fernwick::fonts {
namespace {

// A scripted font: flag, glyphs and advances as a test needs them.
struct FakeFontShape {
  // nullopt is not the same as false: it stands for a face that cannot tell whether it is
  // monospaced.
  std::optional<bool> monospaced = false;
  std::map<char32_t, std::uint32_t> glyphs = {{U'i', 1}, {U'm', 2}};
  // Keyed by glyph index, not by character: 'i' is glyph 1 and so 500 wide, 'm' is glyph 2 and
  // 1200 wide. The default shape is therefore proportional.
  std::map<std::uint32_t, float> advances = {{1, 500}, {2, 1200}};
  FontMetrics metrics{2048, 1900, -500, 1400, 1000, 67};
  bool loads = true;
};

class FakeFace : public FontFace {
 public:
  explicit FakeFace(FakeFontShape shape) : shape_(std::move(shape)) {}
  FontMetrics metrics() const override { return shape_.metrics; }
  std::optional<bool> is_monospaced() const override { return shape_.monospaced; }
  std::uint32_t glyph_index(char32_t c) const override {
    const auto it = shape_.glyphs.find(c);
    // Glyph 0 is the answer for a character the font does not have, so callers must not measure it
    // as if it were a real glyph.
    return it == shape_.glyphs.end() ? 0 : it->second;
  }
  std::optional<float> advance(std::uint32_t glyph) const override {
    const auto it = shape_.advances.find(glyph);
    if (it == shape_.advances.end()) return std::nullopt;
    return it->second;
  }

 private:
  FakeFontShape shape_;
};

class FakeFamily : public FontFamily {
 public:
  explicit FakeFamily(FakeFontShape shape) : shape_(std::move(shape)) {}
  std::unique_ptr<FontFace> first_font() const override {
    // A family that is found but whose font does not load, as opposed to find_family returning
    // null for an unknown name.
    if (!shape_.loads) return nullptr;
    return std::make_unique<FakeFace>(shape_);
  }

 private:
  FakeFontShape shape_;
};

class FakeCollection : public FontCollection {
 public:
  std::optional<std::vector<std::string>> family_names() override { return names; }
  std::unique_ptr<FontFamily> find_family(std::string_view name) override {
    // Recorded before the search, so names that are not found are counted too.
    looked_up.emplace_back(name);
    const auto it = shapes.find(std::string(name));
    if (it == shapes.end()) return nullptr;
    return std::make_unique<FakeFamily>(it->second);
  }
  // Left unset, this is a listing that failed; an empty vector is a listing that worked and found
  // nothing.
  std::optional<std::vector<std::string>> names;
  std::map<std::string, FakeFontShape> shapes;
  std::vector<std::string> looked_up;
};

std::vector<std::string> names_of(const std::vector<FontInfo>& infos) {
  std::vector<std::string> names;
  for (const auto& info : infos) names.push_back(info.name);
  return names;
}

TEST(InstalledFontFamilies, DedupesSkipsSymbolsAndSortsByBytes) {
  FakeCollection fonts;
  fonts.names = {"Consolas", "Arial", "Wingdings", "Segoe UI Emoji", "wingdings",
                 "Arial",    "arial", "Ubuntu",    "Broken"};
  FakeFontShape mono;
  mono.monospaced = true;
  FakeFontShape broken;
  broken.loads = false;
  fonts.shapes = {{"Consolas", mono}, {"Arial", {}},      {"wingdings", {}},
                 {"arial", {}},      {"Broken", broken}, {"Wingdings", {}}};
  // "Wingdings" has a loadable shape, so only the symbol filter can remove it, while "wingdings"
  // stays because names are compared exactly. Byte order puts capitals first: 'A' (65), 'C' (67),
  // 'a' (97), 'w' (119).
  const auto infos = installed_font_families(fonts);
  // "Ubuntu" cannot be looked up and "Broken" cannot be loaded: both are left out.
  EXPECT_EQ(names_of(infos), (std::vector<std::string>{"Arial", "Consolas", "arial", "wingdings"}));
  EXPECT_EQ(infos[1].kind, FontKind::Monospace);
  EXPECT_EQ(infos[0].kind, FontKind::Regular);
  EXPECT_EQ(infos[0].metrics, (FontMetrics{2048, 1900, -500, 1400, 1000, 67}));
  // "Arial" is listed twice, so a single lookup shows that duplicates go before the families are
  // opened.
  EXPECT_EQ(std::count(fonts.looked_up.begin(), fonts.looked_up.end(), "Arial"), 1);
}

TEST(InstalledFontFamilies, AFailedListingOrAnEmptyCollectionGivesNothing) {
  FakeCollection failed;
  EXPECT_TRUE(installed_font_families(failed).empty());
  FakeCollection empty;
  empty.names = std::vector<std::string>{};
  EXPECT_TRUE(installed_font_families(empty).empty());
}

TEST(ClassifyFont, FallsBackToTheAdvancesOfIAndM) {
  struct Case {
    std::string name;
    FakeFontShape shape;
    FontKind expected;
  };
  FakeFontShape flagged;
  flagged.monospaced = true;
  // With no glyphs there is nothing to measure, so the flag alone must settle it.
  flagged.glyphs.clear();
  FakeFontShape unknown_flag_equal;
  unknown_flag_equal.monospaced = std::nullopt;
  unknown_flag_equal.advances = {{1, 600}, {2, 600}};
  FakeFontShape no_m;
  no_m.glyphs = {{U'i', 1}};
  // Glyph 0 gets the same advance as 'i' on purpose: measuring it for the missing 'm' would
  // wrongly give Monospace.
  no_m.advances = {{1, 600}, {0, 600}};
  FakeFontShape unreadable;
  unreadable.advances = {{1, 600}};
  FakeFontShape nearly;
  // Near 600 a float resolves steps of about 0.00006, so 600.001 stays a different value and the
  // comparison must be exact.
  nearly.advances = {{1, 600}, {2, 600.001f}};
  FakeFontShape nan;
  // NaN is not equal to itself, so two NaN advances do not count as equal widths.
  nan.advances = {{1, std::nanf("")}, {2, std::nanf("")}};
  const std::vector<Case> cases = {
      {"flagged", flagged, FontKind::Monospace},
      {"proportional", {}, FontKind::Regular},
      {"equal advances", unknown_flag_equal, FontKind::Monospace},
      {"no m glyph", no_m, FontKind::Regular},
      {"advance unreadable", unreadable, FontKind::Regular},
      {"no tolerance", nearly, FontKind::Regular},
      {"not comparable", nan, FontKind::Regular},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_font(FakeFace(c.shape)), c.expected) << c.name;
}

TEST(FontInfoJson, WritesKeysInOrderAndNonFiniteValuesAsNull) {
  const FontInfo consolas{"Consolas", FontKind::Monospace, {2048, 1521, -527.5F, 1298, 1024, 0}};
  EXPECT_EQ(
      serde::to_json(std::vector<FontInfo>{consolas}),
      R"([{"name":"Consolas","kind":"monospace","metrics":{"units_per_em":2048,"ascent":1521.0,)"
      R"("descent":-527.5,"cap_height":1298.0,"x_height":1024.0,"line_gap":0.0}}])");
  // JSON has no notation for infinity or NaN, so both have to become null for the document to stay
  // parseable.
  const FontInfo odd{"Odd", FontKind::Regular, {1000, INFINITY, NAN, 0, 0, 0}};
  EXPECT_EQ(serde::to_json(odd),
            R"({"name":"Odd","kind":"regular","metrics":{"units_per_em":1000,"ascent":null,)"
            R"("descent":null,"cap_height":0.0,"x_height":0.0,"line_gap":0.0}})");
}

TEST(IsSymbolFont, ComparesWholeNamesExactly) {
  EXPECT_TRUE(is_symbol_font("Wingdings 2"));
  EXPECT_TRUE(is_symbol_font("MS Reference Specialty"));
  EXPECT_FALSE(is_symbol_font("wingdings"));
  // The trailing space matters: names are neither trimmed nor matched by prefix.
  EXPECT_FALSE(is_symbol_font("Symbol "));
  EXPECT_FALSE(is_symbol_font("Symbols Nerd Font"));
}

}  // namespace
}  // namespace fernwick::fonts
