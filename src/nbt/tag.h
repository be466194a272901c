#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace fernwick::nbt {

/// The type byte of a tag, as it stands in the file.
enum class TagType : std::uint8_t {
  kEnd = 0,
  kByte = 1,
  kShort = 2,
  kInt = 3,
  kLong = 4,
  kFloat = 5,
  kDouble = 6,
  kByteArray = 7,
  kString = 8,
  kList = 9,
  kCompound = 10,
  kIntArray = 11,
  kLongArray = 12,
};

struct Tag;

/// The elements of a list. A list of numbers (byte, short, int, long, float or double) keeps
/// them packed as the file does, so a list of a million bytes takes a million bytes rather than
/// a million tags; every other list keeps one tag per element.
using ListItems = std::variant<std::vector<Tag>, std::vector<std::int8_t>,
                               std::vector<std::int16_t>, std::vector<std::int32_t>,
                               std::vector<std::int64_t>, std::vector<float>, std::vector<double>>;

/// A list: every element has the list's element type (kEnd for an empty list as the game
/// writes it; an empty list may also carry another element type, which is kept).
struct List {
  TagType element_type = TagType::kEnd;
  ListItems items;

  std::size_t size() const;
  /// The elements of a list of tags; nullptr when they are packed numbers.
  std::vector<Tag>* tags();
  const std::vector<Tag>* tags() const;

  bool operator==(const List&) const;
};

/// A compound keeps its entries in file order, so a file read and written again is the same
/// byte for byte.
struct Compound {
  std::vector<std::pair<std::string, Tag>> entries;

  /// The first entry named `name`, or nullptr.
  const Tag* find(std::string_view name) const;
  Tag* find(std::string_view name);
  /// Sets the entry named `name`, appending it when there is none.
  void set(std::string_view name, Tag value);

  bool operator==(const Compound&) const;
};

/// One tag's value. Strings hold UTF-8; the file's modified UTF-8 is converted on reading and
/// writing.
struct Tag {
  using Value = std::variant<std::int8_t, std::int16_t, std::int32_t, std::int64_t, float, double,
                             std::vector<std::int8_t>, std::string, List, Compound,
                             std::vector<std::int32_t>, std::vector<std::int64_t>>;
  Value value;

  Tag() : value(std::int8_t{0}) {}
  template <class V>
  requires std::is_constructible_v<Value, V&&> &&(!std::is_same_v<std::decay_t<V>, Tag>)Tag(V&& v)
      : value(std::forward<V>(v)) {}  // NOLINT: implicit on purpose

  TagType type() const { return static_cast<TagType>(value.index() + 1); }

  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value);
  }
  template <class V>
  V* get_if() {
    return std::get_if<V>(&value);
  }

  bool operator==(const Tag&) const = default;
};

/// The root of a file: a named tag, in practice a compound named "".
struct NamedTag {
  std::string name;
  Tag tag;

  bool operator==(const NamedTag&) const = default;
};

}  // namespace fernwick::nbt
