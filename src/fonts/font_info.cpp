/*
 * Turns the families a FontCollection lists into the sorted entries the page receives. The names
 * pass through one chain: listing, removal of symbol families, sorting, removal of repeats, then a
 * lookup per name that loads the family's first font, classifies it and reads its metrics. A
 * failed listing gives an empty list and a family that cannot be loaded drops out, so neither
 * shows up as an error.
 */
#include "fonts/font_info.h"

#include <algorithm>
#include <array>

namespace fernwick::fonts {

bool is_symbol_font(std::string_view name) {
  static constexpr std::array<std::string_view, 14> kSymbolFamilies = {"Symbol",
                                                                       "Marlett",
                                                                       "Webdings",
                                                                       "MT Extra",
                                                                       "Wingdings",
                                                                       "Wingdings 2",
                                                                       "Wingdings 3",
                                                                       "MS Outlook",
                                                                       "Segoe UI Emoji",
                                                                       "Segoe UI Symbol",
                                                                       "Segoe MDL2 Assets",
                                                                       "Bookshelf Symbol 7",
                                                                       "HoloLens MDL2 Assets",
                                                                       "MS Reference Specialty"};
  // The whole name must match: "Wingdings 2" needs its own entry because "Wingdings" does not
  // cover it.
  return std::find(kSymbolFamilies.begin(), kSymbolFamilies.end(), name) != kSymbolFamilies.end();
}

FontKind classify_font(const FontFace& face) {
  // A font that cannot tell is treated like one that says no: both go on to the measurement below.
  if (face.is_monospaced().value_or(false)) return FontKind::Monospace;
  const std::uint32_t narrow = face.glyph_index(U'i');
  const std::uint32_t wide = face.glyph_index(U'm');
  // Glyph 0 stands for a missing character. Without this check a font with neither letter would
  // compare that glyph's advance with itself and come out as monospace.
  if (narrow == 0 || wide == 0) return FontKind::Regular;
  const auto narrow_advance = face.advance(narrow);
  const auto wide_advance = face.advance(wide);
  if (!narrow_advance || !wide_advance) return FontKind::Regular;
  // Exact comparison on purpose: a proportional font whose "i" and "m" advance equally is
  // indistinguishable from a monospaced one. NaN compares unequal.
  return *narrow_advance == *wide_advance ? FontKind::Monospace : FontKind::Regular;
}

// The entry copies the kind and metrics out of the face, which is released on return.
std::optional<FontInfo> font_info_for_family(std::string_view name, const FontFamily& family) {
  const auto face = family.first_font();
  if (!face) return std::nullopt;
  return FontInfo{std::string(name), classify_font(*face), face->metrics()};
}

std::vector<FontInfo> collect_font_infos(const std::vector<std::string>& names,
                                         FontCollection& collection) {
  std::vector<FontInfo> infos;
  for (const std::string& name : names) {
    const auto family = collection.find_family(name);
    if (!family) continue;
    if (auto info = font_info_for_family(name, *family)) infos.push_back(std::move(*info));
  }
  return infos;
}

std::vector<FontInfo> installed_font_families(FontCollection& collection) {
  auto names = collection.family_names();
  if (!names) return {};
  std::erase_if(*names, [](const std::string& name) { return is_symbol_font(name); });
  // std::string compares char by char as unsigned bytes, the UTF-8 byte order.
  std::sort(names->begin(), names->end());
  // std::unique drops only neighbouring repeats, so it relies on the sort above: B, A, B becomes
  // A, B, B and then A, B.
  names->erase(std::unique(names->begin(), names->end()), names->end());
  return collect_font_infos(*names, collection);
}

}  // namespace fernwick::fonts
