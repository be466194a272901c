/*
 * Feeds pictures, damaged files and foreign bytes to the two image checks and compares the text
 * each refusal carries. The helpers build the bad files from good PNGs by cutting the end or
 * overwriting the declared size, and a wrapper turns a check that throws into its message and one
 * that returns into "ok". The cape checks answer with short message keys, so their test also reads
 * the captured log, where the details go.
 */
#include "skins/library/skin_image_checks.h"

#include <gtest/gtest.h>

#include <functional>

#include "skins/library/library_error.h"
#include "support/log_capture.h"
#include "support/png_pictures.h"

namespace fernwick::skins::library {
namespace {

using test::Picture;
using test::png_file;

std::string verdict(const std::function<void()>& check) {
  try {
    check();
  } catch (const LibraryError& error) {
    return error.what();
  }
  return "ok";
}

// The closing chunk of a PNG takes 12 bytes, so cutting 40 also reaches into what stands before
// it, and the decoder runs out of input.
std::string damaged(unsigned width, unsigned height) {
  std::string file = png_file(test::skin_picture(width, height));
  file.resize(file.size() - 40);
  return file;
}

// Width and height stand big-endian at offsets 16 and 20, behind the 8-byte signature and the
// header chunk's length and type. A side of 100000 is written as 00 01 86 A0. The chunk's checksum
// is not renewed, yet the refusal must still name the size.
std::string declaring(unsigned side) {
  std::string file = png_file(Picture(1, 1));
  const char big[4] = {static_cast<char>(side >> 24), static_cast<char>(side >> 16),
                       static_cast<char>(side >> 8), static_cast<char>(side)};
  file.replace(16, 4, big, 4);
  file.replace(20, 4, big, 4);
  return file;
}

TEST(ValidateSkinImage, TakesModernAndLegacySkinsOnly) {
  // The eight signature bytes alone count as no PNG; one byte more and the file gets as far as the
  // decoder, which then reports the early end.
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  const struct {
    std::string bytes;
    std::string verdict;
  } cases[] = {
      {png_file(test::skin_picture(64, 64)), "ok"},
      {png_file(test::skin_picture(64, 32), test::PngLayout::kPalette), "ok"},
      {png_file(test::skin_picture(128, 128)),
       "Скин должен быть 64×64 или 64×32 пикселя (получено 128×128)"},
      {png_file(test::skin_picture(64, 48)),
       "Скин должен быть 64×64 или 64×32 пикселя (получено 64×48)"},
      {std::string("\xff\xd8\xff\xe0\0\x10JFIF\0", 11), "Файл не является PNG"},
      {signature, "Файл не является PNG"},
      {signature + "x",
       "Не удалось прочитать изображение: Format error decoding Png: "
       "unexpected end of file"},
      {damaged(64, 64),
       "Не удалось прочитать изображение: Format error decoding Png: unexpected "
       "end of file"},
      {declaring(100000),
       "Не удалось прочитать изображение: Format error decoding Png: the image is 100000×100000 "
       "pixels, larger than the limit of 1024×1024"},
  };
  for (const auto& c : cases) EXPECT_EQ(verdict([&] { validate_skin_image(c.bytes); }), c.verdict);
}

TEST(ValidateCapeImage, TakesPicturesTwiceAsWideAsHigh) {
  test::LogCapture log;
  const struct {
    std::string bytes;
    std::string verdict;
  } cases[] = {
      {png_file(test::cape_picture(64, 32)), "ok"},
      {png_file(test::cape_picture(128, 64)), "ok"},
      {png_file(test::cape_picture(2, 1)), "ok"},
      {std::string("\x89PNG\r\n\x1a\n", 8), "skins.error.notPng"},
      {"GIF89a", "skins.error.notPng"},
      {damaged(64, 32), "skins.error.unreadable"},
      {declaring(4096), "skins.error.unreadable"},
      {png_file(test::cape_picture(22, 17)), "skins.error.capeShape"},
  };
  for (const auto& c : cases) EXPECT_EQ(verdict([&] { validate_cape_image(c.bytes); }), c.verdict);
  std::vector<std::string> warnings;
  for (const auto& record : log.records()) {
    EXPECT_EQ(record.target, "Fernwick::profile::skin_library");
    warnings.push_back(record.text);
  }
  // Of the eight files, the two unreadable ones and the one of the wrong shape are logged, in
  // table order. Files without a PNG start are refused with no record.
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0],
            "cape image unreadable: Format error decoding Png: unexpected end of file");
  EXPECT_TRUE(
      warnings[1].starts_with("cape image unreadable: Format error decoding Png: the "
                              "image is 4096×4096"));
  EXPECT_EQ(warnings[2], "cape rejected: 22x17 is not 2:1");
}

}  // namespace
}  // namespace fernwick::skins::library
