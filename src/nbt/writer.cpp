/*
 * Serializes a tag tree by recursion into big-endian bytes. write_nbt puts the root's type, name
 * and payload into one ByteWriter; PayloadWriter picks the encoding from the alternative each tag
 * holds and goes back through write_payload for nested tags. The buffer is local to write_nbt, so
 * an Error thrown midway leaves no partial output.
 */
#include "nbt/writer.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

#include <fmt/format.h>

#include "nbt/error.h"
#include "nbt/modified_utf8.h"

namespace fernwick::nbt {
namespace {

class ByteWriter {
 public:
  template <class U>
  void unsigned_be(U value) {
    // Highest byte first: for the 16-bit value 0x1234 the shift is 8, then 0, which appends 0x12
    // and 0x34. The shift must be signed, as the loop ends when it reaches -8.
    for (int shift = (sizeof(U) - 1) * 8; shift >= 0; shift -= 8) {
      out_ += static_cast<char>((value >> shift) & 0xFF);
    }
  }
  void i8(std::int8_t v) { unsigned_be(static_cast<std::uint8_t>(v)); }
  void i16(std::int16_t v) { unsigned_be(static_cast<std::uint16_t>(v)); }
  void i32(std::int32_t v) { unsigned_be(static_cast<std::uint32_t>(v)); }
  void i64(std::int64_t v) { unsigned_be(static_cast<std::uint64_t>(v)); }
  void type(TagType t) { unsigned_be(static_cast<std::uint8_t>(t)); }

  void string(const std::string& text) {
    std::string encoded;
    if (!encode_modified_utf8(text, encoded)) throw Error("NBT string is not valid UTF-8");
    // The length prefix is an unsigned 16-bit count of encoded bytes, not characters, so the check
    // follows the encoding: 65535 passes, 65536 throws.
    if (encoded.size() > std::numeric_limits<std::uint16_t>::max()) {
      throw Error(fmt::format("NBT string of {} bytes is too long", encoded.size()));
    }
    unsigned_be(static_cast<std::uint16_t>(encoded.size()));
    out_ += encoded;
  }

  void length(std::size_t n) {
    // Array and list lengths are signed 32-bit in the file; a larger count would turn negative in
    // the cast.
    if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      throw Error(fmt::format("NBT array of {} elements is too long", n));
    }
    i32(static_cast<std::int32_t>(n));
  }

  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// Declared ahead because PayloadWriter and this function call each other.
void write_payload(ByteWriter& out, const Tag& tag);

struct PayloadWriter {
  ByteWriter& out;

  void operator()(std::int8_t v) { out.i8(v); }
  void operator()(std::int16_t v) { out.i16(v); }
  void operator()(std::int32_t v) { out.i32(v); }
  void operator()(std::int64_t v) { out.i64(v); }
  // Copies the bit pattern rather than the number, so negative zero and NaN bits survive.
  void operator()(float v) { out.unsigned_be(std::bit_cast<std::uint32_t>(v)); }
  void operator()(double v) { out.unsigned_be(std::bit_cast<std::uint64_t>(v)); }
  void operator()(const std::string& v) { out.string(v); }
  void operator()(const std::vector<std::int8_t>& v) {
    out.length(v.size());
    for (auto x : v) out.i8(x);
  }
  void operator()(const std::vector<std::int32_t>& v) {
    out.length(v.size());
    for (auto x : v) out.i32(x);
  }
  void operator()(const std::vector<std::int64_t>& v) {
    out.length(v.size());
    for (auto x : v) out.i64(x);
  }
  void operator()(const List& list) {
    if (list.element_type == TagType::kEnd && list.size() != 0) {
      throw Error("NBT list of end tags must be empty");
    }
    out.type(list.element_type);
    out.length(list.size());
    std::visit(
        [&](const auto& items) {
          using Item = std::decay_t<decltype(items.front())>;
          if constexpr (std::is_same_v<Item, Tag>) {
            for (const Tag& item : items) {
              if (item.type() != list.element_type) {
                throw Error("NBT list holds elements of two types");
              }
              write_payload(out, item);
            }
          } else {
            // All packed items share one C++ type, so testing a default item covers the list.
            // Bytes under kInt throw, while an empty vector passes under any element type.
            if (Tag(Item{}).type() != list.element_type && !items.empty()) {
              throw Error("NBT list holds elements of two types");
            }
            for (const Item item : items) (*this)(item);
          }
        },
        list.items);
  }
  void operator()(const Compound& compound) {
    for (const auto& [name, tag] : compound.entries) {
      out.type(tag.type());
      out.string(name);
      write_payload(out, tag);
    }
    // A compound has no length prefix; this end byte is what tells a reader where it stops.
    out.type(TagType::kEnd);
  }
};

void write_payload(ByteWriter& out, const Tag& tag) { std::visit(PayloadWriter{out}, tag.value); }

}  // namespace

std::string write_nbt(const NamedTag& root) {
  ByteWriter out;
  out.type(root.tag.type());
  out.string(root.name);
  write_payload(out, root.tag);
  return out.take();
}

}  // namespace fernwick::nbt
