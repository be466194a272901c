/*
 * Lists fonts through fontconfig and serves them as families whose faces FreeType loads. The two
 * open functions differ only in the configuration they build, which the collection then owns. The
 * first listing or lookup scans that configuration and groups the font files under one display
 * name per font; later calls read the same map, so newly installed fonts need a newly opened
 * collection. The map is filled without a lock, so callers must not share a collection between
 * threads unguarded.
 */
#include "fonts/fontconfig_collection.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include <fontconfig/fontconfig.h>

#include "fonts/freetype_face.h"

namespace fernwick::fonts {
namespace {

// One font file of a family, with what decides which font counts as the family's first.
struct FontFile {
  std::string path;
  int index = 0;
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
  int width = FC_WIDTH_NORMAL;

  // Lower ranks win, compared from left to right: distance from regular weight, slant, distance
  // from normal width. With fontconfig's weights of 80 for regular and 200 for bold, a regular
  // italic (0, 100) comes before an upright bold (120, 0). Path and index settle ties, so the
  // choice does not depend on the order of the scan.
  auto rank() const {
    return std::make_tuple(std::abs(weight - FC_WEIGHT_REGULAR), slant,
                           std::abs(width - FC_WIDTH_NORMAL), path, index);
  }
};

// The language whose family names the user reads: "ru" from LANG=ru_RU.UTF-8, else "en".
std::string user_language() {
  // The first variable that is set and not empty decides; an empty one counts as unset.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string lang(value);
    lang = lang.substr(0, lang.find_first_of("_.@"));
    // This ends the search instead of trying the next variable: LC_ALL=C.UTF-8 is cut to "C" and
    // gives "en" even when LANG names Russian.
    if (lang == "C" || lang == "POSIX") break;
    return lang;
  }
  return "en";
}

// Accepts the language itself or the language with a region: "pt" matches "pt" and "pt-br". The
// dash check keeps a longer code that merely begins with the same letters from matching.
bool language_matches(const char* lang, std::string_view wanted) {
  const std::string_view have(lang);
  return have == wanted ||
         (have.starts_with(wanted) && have.size() > wanted.size() && have[wanted.size()] == '-');
}

// The family name in the user's language, else in English, else the first one listed.
std::optional<std::string> family_name(FcPattern* font, const std::string& language) {
  FcChar8* first = nullptr;
  if (FcPatternGetString(font, FC_FAMILY, 0, &first) != FcResultMatch) return std::nullopt;
  for (const std::string_view wanted : {std::string_view(language), std::string_view("en")}) {
    FcChar8* lang = nullptr;
    // Names and languages are parallel lists, so index i must be the same in both. For names A, B
    // with languages en, ja, a Japanese user gets B and a Russian one gets A in the second pass.
    for (int i = 0; FcPatternGetString(font, FC_FAMILYLANG, i, &lang) == FcResultMatch; ++i) {
      FcChar8* name = nullptr;
      if (language_matches(reinterpret_cast<const char*>(lang), wanted) &&
          FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch) {
        return std::string(reinterpret_cast<const char*>(name));
      }
    }
  }
  return std::string(reinterpret_cast<const char*>(first));
}

std::optional<FontFile> font_file(FcPattern* font) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  FontFile out{reinterpret_cast<const char*>(file)};
  // The results are ignored on purpose of the defaults: a property that cannot be read leaves the
  // value FontFile starts with.
  FcPatternGetInteger(font, FC_INDEX, 0, &out.index);
  FcPatternGetInteger(font, FC_WEIGHT, 0, &out.weight);
  FcPatternGetInteger(font, FC_SLANT, 0, &out.slant);
  FcPatternGetInteger(font, FC_WIDTH, 0, &out.width);
  return out;
}

// Keeps its own copy of the path and index, so it may outlive the collection; each first_font call
// opens the file again.
class FontconfigFamily final : public FontFamily {
 public:
  explicit FontconfigFamily(FontFile first) : first_(std::move(first)) {}
  std::unique_ptr<FontFace> first_font() const override {
    return load_freetype_face(first_.path, first_.index);
  }

 private:
  FontFile first_;
};

class FontconfigCollection final : public FontCollection {
 public:
  explicit FontconfigCollection(FcConfig* config) : config_(config) {}
  ~FontconfigCollection() override {
    if (config_ != nullptr) FcConfigDestroy(config_);
  }

  std::optional<std::vector<std::string>> family_names() override {
    if (!load()) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& [name, files] : families_) names.push_back(name);
    return names;
  }

  std::unique_ptr<FontFamily> find_family(std::string_view name) override {
    if (!load()) return nullptr;
    const auto it = families_.find(std::string(name));
    if (it == families_.end() || it->second.empty()) return nullptr;
    const auto first =
        std::min_element(it->second.begin(), it->second.end(),
                         [](const FontFile& a, const FontFile& b) { return a.rank() < b.rank(); });
    return std::make_unique<FontconfigFamily>(*first);
  }

 private:
  bool load();

  FcConfig* config_;
  bool loaded_ = false;
  std::map<std::string, std::vector<FontFile>> families_;
};

bool FontconfigCollection::load() {
  // Only success is remembered, so a failed scan is tried again on the next call.
  if (loaded_) return true;
  if (config_ == nullptr) return false;
  FcPattern* pattern = FcPatternCreate();
  // The listed patterns carry only the properties named here: one that family_name or font_file
  // reads must be in this list. The null pointer ends the variable arguments.
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FILE, FC_INDEX, FC_WEIGHT,
                                          FC_SLANT, FC_WIDTH, nullptr);
  FcFontSet* fonts = FcFontList(config_, pattern, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  if (fonts == nullptr) return false;
  const std::string language = user_language();
  for (int i = 0; i < fonts->nfont; ++i) {
    auto name = family_name(fonts->fonts[i], language);
    auto file = font_file(fonts->fonts[i]);
    // Name and file are copies by now, so the font set can be destroyed after the loop. A font
    // lacking either one is skipped.
    if (name && file) families_[*name].push_back(std::move(*file));
  }
  FcFontSetDestroy(fonts);
  loaded_ = true;
  return true;
}

}  // namespace

std::unique_ptr<FontCollection> open_system_fonts() {
  // This call builds a new configuration rather than returning the current one, so the collection
  // may destroy it.
  return std::make_unique<FontconfigCollection>(FcInitLoadConfigAndFonts());
}

std::unique_ptr<FontCollection> open_font_dirs(const std::vector<std::filesystem::path>& dirs) {
  FcConfig* config = FcConfigCreate();
  if (config != nullptr) {
    // The user's cache folder, as the system configuration names it; without one fontconfig
    // complains on every scan.
    static constexpr char kCache[] =
        "<fontconfig><cachedir prefix=\"xdg\">fontconfig</cachedir></fontconfig>";
    FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kCache), FcFalse);
    // The new configuration names no font folders of its own, so the scan finds only what is added
    // here.
    for (const auto& dir : dirs) {
      FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(dir.c_str()));
    }
  }
  return std::make_unique<FontconfigCollection>(config);
}

}  // namespace fernwick::fonts
