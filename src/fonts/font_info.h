#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serde/enum.h"
#include "serde/record.h"

namespace fernwick::fonts {

/// How the page may use a family: "monospace" or "regular".
enum class FontKind : std::uint8_t { Monospace, Regular };

}  // namespace fernwick::fonts

template <>
struct fernwick::serde::Enum<fernwick::fonts::FontKind> {
  static constexpr auto variants =
      std::array{variant(fernwick::fonts::FontKind::Monospace, "monospace"),
                 variant(fernwick::fonts::FontKind::Regular, "regular")};
};

namespace fernwick::fonts {

/// The vertical metrics of a family's first font, in its design units.
struct FontMetrics {
  std::uint32_t units_per_em = 0;
  float ascent = 0;
  /// Below the baseline, so negative for a normal font.
  float descent = 0;
  float cap_height = 0;
  float x_height = 0;
  float line_gap = 0;

  bool operator==(const FontMetrics&) const = default;
};

}  // namespace fernwick::fonts

template <>
struct fernwick::serde::Record<fernwick::fonts::FontMetrics> {
  using M = fernwick::fonts::FontMetrics;
  static constexpr std::string_view name = "FontMetrics";
  static constexpr auto fields =
      std::tuple{field("units_per_em", &M::units_per_em), field("ascent", &M::ascent),
                 field("descent", &M::descent),           field("cap_height", &M::cap_height),
                 field("x_height", &M::x_height),         field("line_gap", &M::line_gap)};
};

namespace fernwick::fonts {

/// One installed family as the page receives it.
struct FontInfo {
  std::string name;
  FontKind kind = FontKind::Regular;
  FontMetrics metrics;

  bool operator==(const FontInfo&) const = default;
};

}  // namespace fernwick::fonts

template <>
struct fernwick::serde::Record<fernwick::fonts::FontInfo> {
  using F = fernwick::fonts::FontInfo;
  static constexpr std::string_view name = "FontInfo";
  static constexpr auto fields =
      std::tuple{field("name", &F::name), field("kind", &F::kind), field("metrics", &F::metrics)};
};

namespace fernwick::fonts {

/// One loaded font, as far as the classification needs it.
class FontFace {
 public:
  virtual ~FontFace() = default;
  virtual FontMetrics metrics() const = 0;
  /// Whether the font declares itself monospaced; nothing when it cannot tell.
  virtual std::optional<bool> is_monospaced() const = 0;
  /// The glyph of a character, 0 when the font has none.
  virtual std::uint32_t glyph_index(char32_t c) const = 0;
  /// The advance width of a glyph in design units; nothing when it cannot be read.
  virtual std::optional<float> advance(std::uint32_t glyph) const = 0;
};

/// A family found by name.
class FontFamily {
 public:
  virtual ~FontFamily() = default;
  /// The family's first font, loaded; nullptr when it has none or it cannot be loaded.
  virtual std::unique_ptr<FontFace> first_font() const = 0;
};

/// The fonts installed on the machine.
class FontCollection {
 public:
  virtual ~FontCollection() = default;
  /// The names of all families (possibly repeated); nothing when the listing fails.
  virtual std::optional<std::vector<std::string>> family_names() = 0;
  /// The family of that name; nullptr when the lookup fails.
  virtual std::unique_ptr<FontFamily> find_family(std::string_view name) = 0;
};

/// Whether the name is one of the symbol families the page never offers (exact, case-sensitive).
bool is_symbol_font(std::string_view name);

/// "monospace" when the font says so, else when the glyphs of "i" and "m" exist and advance
/// exactly equally; "regular" otherwise.
FontKind classify_font(const FontFace& face);

/// The entry of a family, or nothing when the family has no usable first font.
std::optional<FontInfo> font_info_for_family(std::string_view name, const FontFamily& family);

/// The entries of the names in their order; names whose family cannot be looked up or loaded
/// are left out without a trace.
std::vector<FontInfo> collect_font_infos(const std::vector<std::string>& names,
                                         FontCollection& collection);

/// Every listed family once, symbol families removed, sorted by the bytes of the name; an
/// empty list when the collection cannot be listed. Never fails.
std::vector<FontInfo> installed_font_families(FontCollection& collection);

}  // namespace fernwick::fonts
