/*
 * Loads one face of a font file and reports its measurements in unscaled design units. The loader
 * makes all the checks and hands over the library and face only when both are usable, so the
 * methods rely on valid handles and a scalable font. Loading a glyph overwrites the face's single
 * glyph slot, so even const calls on one object must not overlap.
 */
#include "fonts/freetype_face.h"

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

namespace fernwick::fonts {
namespace {

class FreeTypeFace final : public FontFace {
 public:
  FreeTypeFace(FT_Library library, FT_Face face) : library_(library), face_(face) {}
  ~FreeTypeFace() override {
    // The face goes first: closing the library also destroys the faces still open in it, and the
    // reverse order would release this one twice.
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;

  FontMetrics metrics() const override {
    FontMetrics m;
    m.units_per_em = face_->units_per_EM;
    m.ascent = static_cast<float>(face_->ascender);
    m.descent = static_cast<float>(face_->descender);
    // FreeType's height runs from baseline to baseline, and the descender is normally negative.
    // Height 1200 with ascender 900 and descender -200 leaves 1200 - 1100 = 100; a height below
    // that sum gives 0.
    m.line_gap =
        static_cast<float>(std::max(0, face_->height - (face_->ascender - face_->descender)));
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    // The two heights exist from table version 2 on. A cap height of zero counts as unset and
    // sends both heights to the outlines.
    if (os2 != nullptr && os2->version >= 2 && os2->sCapHeight > 0) {
      m.cap_height = os2->sCapHeight;
      m.x_height = os2->sxHeight;
    } else {
      // Older tables lack the two heights; the outlines of "H" and "x" give them.
      m.cap_height = glyph_top(U'H');
      m.x_height = glyph_top(U'x');
    }
    return m;
  }

  std::optional<bool> is_monospaced() const override { return FT_IS_FIXED_WIDTH(face_) != 0; }

  std::uint32_t glyph_index(char32_t c) const override { return FT_Get_Char_Index(face_, c); }

  std::optional<float> advance(std::uint32_t glyph) const override {
    FT_Fixed value = 0;
    if (FT_Get_Advance(face_, glyph, FT_LOAD_NO_SCALE, &value) != 0) return std::nullopt;
    // Without scaling the advance comes in whole font units, not 16.16 fixed point, so no shift is
    // needed.
    return static_cast<float>(value);
  }

 private:
  float glyph_top(char32_t c) const {
    const FT_UInt glyph = FT_Get_Char_Index(face_, c);
    // A missing glyph or an unreadable outline yields 0, which then stands as the reported height.
    if (glyph == 0 || FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE) != 0) return 0;
    return static_cast<float>(face_->glyph->metrics.horiBearingY);
  }

  FT_Library library_;
  FT_Face face_;
};

}  // namespace

std::unique_ptr<FontFace> load_freetype_face(const std::string& path, int index) {
  // A library per face keeps faces independent: FreeType objects are not shared across threads.
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return nullptr;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), index, &face) != 0) {
    FT_Done_FreeType(library);
    return nullptr;
  }
  // From here on the face is open too, so a rejection has to release both handles.
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return nullptr;
  }
  return std::make_unique<FreeTypeFace>(library, face);
}

}  // namespace fernwick::fonts
