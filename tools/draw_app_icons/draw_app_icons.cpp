// Writes the application's icon files into a folder: 32x32.png (the windows' own icon),
// 128x128.png, 128x128@2x.png (256 pixels) and icon.png (512 pixels). Each file is written
// under a temporary name and renamed, so a folder never holds half a picture.
//
// usage: fernwick_draw_app_icons <folder>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/context/window_icon.h"
#include "util/image/png_encoder.h"

namespace {

namespace fs = std::filesystem;

struct IconFile {
  const char* name;
  unsigned side;
};

constexpr IconFile kFiles[] = {
    {"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}, {"icon.png", 512}};

bool write_file(const fs::path& target, const std::string& bytes) {
  const fs::path temporary = fs::path(target).concat(".partial");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  std::error_code error;
  fs::rename(temporary, target, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const fs::path folder = argv[1];
  std::error_code error;
  fs::create_directories(folder, error);
  for (const IconFile& file : kFiles) {
    const auto icon = fernwick::shell::context::draw_application_icon(file.side);
    const std::string png = fernwick::util::image::encode_png({icon.width, icon.height, icon.rgba});
    if (!write_file(folder / file.name, png)) {
      std::fprintf(stderr, "Failed to write %s\n", (folder / file.name).c_str());
      return 1;
    }
  }
  return 0;
}
