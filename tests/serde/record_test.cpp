#include "serde/record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serde/enum.h"
#include "serde/json.h"

namespace {

enum class ImageKind { Url, File, Svg };

struct Image {
  std::string value;
  ImageKind type = ImageKind::Url;
  bool operator==(const Image&) const = default;
};

struct Entry {
  std::string name;
  uint64_t at_ms = 0;
  std::optional<std::string> note;
  std::vector<Image> images;
  bool operator==(const Entry&) const = default;
};

}  // namespace

template <>
struct fernwick::serde::Enum<ImageKind> {
  static constexpr auto variants = std::array{variant(ImageKind::Url, "Url"),
                                              variant(ImageKind::File, "File"),
                                              variant(ImageKind::Svg, "Svg")};
};

template <>
struct fernwick::serde::Record<Image> {
  static constexpr std::string_view name = "Image";
  static constexpr auto fields = std::tuple{field("value", &Image::value), field("type", &Image::type)};
};

template <>
struct fernwick::serde::Record<Entry> {
  static constexpr std::string_view name = "Entry";
  static constexpr auto fields = std::tuple{
      field("name", &Entry::name),
      field("at_ms", &Entry::at_ms),
      field("note", &Entry::note).skip_if_absent(),
      field("images", &Entry::images).defaulted(),
  };
};

namespace fernwick::serde {
namespace {

TEST(Record, RoundTrip) {
  Entry e{"a\"b", 42, std::nullopt, {{"x", ImageKind::Svg}}};
  const std::string text = to_json(e);
  EXPECT_EQ(text, R"({"name":"a\"b","at_ms":42,"images":[{"value":"x","type":"Svg"}]})");
  EXPECT_EQ(from_json<Entry>(text), e);
}

TEST(Record, Errors) {
  auto err = [](std::string_view text) {
    try {
      from_json<Entry>(text);
    } catch (const Error& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(err(R"({"name":"a"})"), "missing field `at_ms` at line 1 column 12");
  EXPECT_EQ(err(R"({"name":"a","name":"b"})"), "duplicate field `name` at line 1 column 18");
  EXPECT_EQ(err(R"("x")"), "invalid type: string \"x\", expected struct Entry at line 1 column 3");
  EXPECT_EQ(err(R"(["a"])"), "invalid length 1, expected struct Entry with 4 elements at line 1 column 5");
  EXPECT_EQ(err(R"({"name":"a","at_ms":1,"images":[{"value":"x","type":"url"}]})"),
            "unknown variant `url`, expected one of `Url`, `File`, `Svg` at line 1 column 57");
}

}  // namespace
}  // namespace fernwick::serde
