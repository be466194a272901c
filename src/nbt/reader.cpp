/*
 * Parses uncompressed NBT bytes into a tree of tags. read_nbt takes the root's type and name, then
 * read_payload dispatches on the type and recurses through read_list and read_compound. One
 * ByteReader is passed by reference through all of them and holds the position and the remaining
 * memory budget, so both apply to the file as a whole. Lengths are checked against the remaining
 * bytes and charged to the budget before storage is reserved. Each failure is thrown as an Error,
 * and no partial tree is returned.
 */
#include "nbt/reader.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "nbt/error.h"
#include "nbt/modified_utf8.h"

namespace fernwick::nbt {
namespace {

// Big-endian reads over the bytes, each failing with the offset where the data ran out.
class ByteReader {
 public:
  ByteReader(std::string_view bytes, std::size_t max_memory)
      : bytes_(bytes), max_memory_(max_memory), memory_left_(max_memory) {}

  std::size_t offset() const { return pos_; }
  bool at_end() const { return pos_ == bytes_.size(); }

  std::string_view take(std::size_t count) {
    // pos_ never passes the end, so this subtraction cannot wrap, whereas pos_ + count might.
    if (bytes_.size() - pos_ < count) {
      throw Error(fmt::format("Unexpected end of NBT data at byte {}", bytes_.size()));
    }
    std::string_view out = bytes_.substr(pos_, count);
    pos_ += count;
    return out;
  }

  template <class U>
  U unsigned_be() {
    const std::string_view raw = take(sizeof(U));
    U value = 0;
    // The bytes 01 2C give 300. The cast to unsigned char keeps bytes from 80 hex up from being
    // sign-extended into the higher bits.
    for (char c : raw) value = static_cast<U>((value << 8) | static_cast<unsigned char>(c));
    return value;
  }

  std::int8_t i8() { return static_cast<std::int8_t>(unsigned_be<std::uint8_t>()); }
  std::int16_t i16() { return static_cast<std::int16_t>(unsigned_be<std::uint16_t>()); }
  std::int32_t i32() { return static_cast<std::int32_t>(unsigned_be<std::uint32_t>()); }
  std::int64_t i64() { return static_cast<std::int64_t>(unsigned_be<std::uint64_t>()); }
  // The bits are assembled as an integer first, so the result does not depend on the machine's
  // byte order.
  float f32() { return std::bit_cast<float>(unsigned_be<std::uint32_t>()); }
  double f64() { return std::bit_cast<double>(unsigned_be<std::uint64_t>()); }

  std::string string() {
    const std::size_t at = pos_;
    const std::uint16_t length = unsigned_be<std::uint16_t>();
    // The stored length is enough to charge for the text, as decoding never lengthens it: C0 80
    // becomes one byte, and a surrogate pair shrinks from six bytes to four.
    charge(length);
    std::string text;
    if (!decode_modified_utf8(take(length), text)) {
      throw Error(fmt::format("Malformed NBT string at byte {}", at));
    }
    return text;
  }

  // A length prefix; negative lengths are refused, and so is a count of elements that the
  // remaining bytes cannot hold, before anything is allocated for them.
  std::size_t length(std::size_t min_element_size) {
    const std::size_t at = pos_;
    const std::int32_t n = i32();
    if (n < 0) throw Error(fmt::format("Negative NBT length {} at byte {}", n, at));
    const auto count = static_cast<std::size_t>(n);
    // Dividing avoids an overflow in count times size. With 10 bytes left and 4-byte elements, a
    // count above 2 is refused. A minimum of 0, used for lists of end tags, skips the check and
    // the division by zero.
    if (min_element_size > 0 && count > (bytes_.size() - pos_) / min_element_size) {
      throw Error(fmt::format("Unexpected end of NBT data at byte {}", bytes_.size()));
    }
    return count;
  }

  // Counts what the tags read so far take in memory: a few bytes of a file can stand for many
  // small tags, each far larger than its bytes.
  void charge(std::size_t count, std::size_t element_size = 1) {
    // With 100 bytes left and elements of 40, a count of 3 is refused, while 2 leaves 20. The
    // budget only shrinks; nothing is given back.
    if (count > memory_left_ / element_size) {
      throw Error(
          fmt::format("NBT data takes more than {} bytes in memory at byte {}", max_memory_, pos_));
    }
    memory_left_ -= count * element_size;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::size_t max_memory_;
  std::size_t memory_left_;
};

TagType tag_type(ByteReader& in) {
  const std::size_t at = in.offset();
  const auto raw = in.unsigned_be<std::uint8_t>();
  // Checked before the cast, so the switches on TagType only meet known types.
  if (raw > static_cast<std::uint8_t>(TagType::kLongArray)) {
    throw Error(fmt::format("Unknown NBT tag type {} at byte {}", raw, at));
  }
  return static_cast<TagType>(raw);
}

// The smallest number of bytes one element of a list of `type` takes.
std::size_t min_size(TagType type) {
  // Strings need their 2-byte length and arrays their 4-byte count. A list needs a type byte and a
  // count, and an empty compound is just its end byte.
  switch (type) {
    case TagType::kEnd: return 0;
    case TagType::kByte: return 1;
    case TagType::kShort:
    case TagType::kString: return 2;
    case TagType::kInt:
    case TagType::kFloat:
    case TagType::kByteArray:
    case TagType::kIntArray:
    case TagType::kLongArray: return 4;
    case TagType::kList: return 5;
    case TagType::kCompound: return 1;
    case TagType::kLong:
    case TagType::kDouble: return 8;
  }
  return 1;
}

template <class T, class ReadOne>
std::vector<T> read_numbers(ByteReader& in, std::size_t count, ReadOne read_one) {
  // Must come before the vector is created, since the vector allocates the full count at once.
  in.charge(count, sizeof(T));
  std::vector<T> out(count);
  for (T& v : out) v = read_one();
  return out;
}

template <class T, class ReadOne>
std::vector<T> read_array(ByteReader& in, ReadOne read_one) {
  return read_numbers<T>(in, in.length(sizeof(T)), read_one);
}

// Declared ahead because lists and compounds call it for their children and it calls them in turn.
Tag read_payload(ByteReader& in, TagType type, int depth);

List read_list(ByteReader& in, int depth) {
  List list;
  list.element_type = tag_type(in);
  const std::size_t count = in.length(min_size(list.element_type));
  // An empty list may have the end type, but end tags carry no payload, so a nonzero count cannot
  // be read.
  if (count > 0 && list.element_type == TagType::kEnd) {
    throw Error(
        fmt::format("NBT list of end tags with {} elements at byte {}", count, in.offset()));
  }
  switch (list.element_type) {
    case TagType::kByte:
      list.items = read_numbers<std::int8_t>(in, count, [&] { return in.i8(); });
      break;
    case TagType::kShort:
      list.items = read_numbers<std::int16_t>(in, count, [&] { return in.i16(); });
      break;
    case TagType::kInt:
      list.items = read_numbers<std::int32_t>(in, count, [&] { return in.i32(); });
      break;
    case TagType::kLong:
      list.items = read_numbers<std::int64_t>(in, count, [&] { return in.i64(); });
      break;
    case TagType::kFloat:
      list.items = read_numbers<float>(in, count, [&] { return in.f32(); });
      break;
    case TagType::kDouble:
      list.items = read_numbers<double>(in, count, [&] { return in.f64(); });
      break;
    default: {
      // This pays for the Tag objects themselves; strings, arrays and nested containers charge for
      // their contents as they are read.
      in.charge(count, sizeof(Tag));
      std::vector<Tag> tags;
      tags.reserve(count);
      for (std::size_t i = 0; i < count; ++i) {
        tags.push_back(read_payload(in, list.element_type, depth + 1));
      }
      list.items = std::move(tags);
    }
  }
  return list;
}

Compound read_compound(ByteReader& in, int depth) {
  Compound compound;
  for (;;) {
    const TagType type = tag_type(in);
    if (type == TagType::kEnd) return compound;
    in.charge(1, sizeof(std::pair<std::string, Tag>));
    // Read in its own statement because the order in which call arguments are evaluated is not
    // fixed, and the name precedes the payload in the bytes.
    std::string name = in.string();
    // Entries keep the order of the file, and a repeated name is added again without a lookup.
    compound.entries.emplace_back(std::move(name), read_payload(in, type, depth + 1));
  }
}

Tag read_payload(ByteReader& in, TagType type, int depth) {
  // The root is at depth 0, so depth 512 passes and 513 throws. This also bounds the recursion on
  // the stack. Scalars in a compound count too, but numbers in a list are read without coming
  // here.
  if (depth > kMaxDepth) {
    throw Error(fmt::format("NBT nesting deeper than {} at byte {}", kMaxDepth, in.offset()));
  }
  switch (type) {
    case TagType::kByte: return in.i8();
    case TagType::kShort: return in.i16();
    case TagType::kInt: return in.i32();
    case TagType::kLong: return in.i64();
    case TagType::kFloat: return in.f32();
    case TagType::kDouble: return in.f64();
    case TagType::kByteArray: return read_array<std::int8_t>(in, [&] { return in.i8(); });
    case TagType::kString: return in.string();
    case TagType::kList: return read_list(in, depth);
    case TagType::kCompound: return read_compound(in, depth);
    case TagType::kIntArray: return read_array<std::int32_t>(in, [&] { return in.i32(); });
    case TagType::kLongArray: return read_array<std::int64_t>(in, [&] { return in.i64(); });
    case TagType::kEnd: break;
  }
  // The callers deal with end tags themselves, so this is reached only if one of them stops doing
  // so.
  throw Error(fmt::format("Unexpected NBT end tag at byte {}", in.offset()));
}

}  // namespace

NamedTag read_nbt(std::string_view bytes, std::size_t max_memory) {
  ByteReader in(bytes, max_memory);
  const TagType type = tag_type(in);
  if (type == TagType::kEnd) throw Error("NBT data holds no root tag");
  NamedTag root;
  root.name = in.string();
  root.tag = read_payload(in, type, 0);
  // A file holds exactly one root, so leftover bytes mean that it is damaged or is not plain NBT.
  if (!in.at_end()) {
    throw Error(fmt::format("Unexpected data after the NBT root tag at byte {}", in.offset()));
  }
  return root;
}

}  // namespace fernwick::nbt
