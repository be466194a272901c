/*
 * Checks the NBT reader, the writer and the gzip helpers against bytes built by hand and against
 * sample files. Most tests follow one path: bytes go through read_nbt, the tree is inspected, and
 * write_nbt must give the same bytes back, so that reader and writer hold each other to the
 * format. Refused input is compared by its full message, including the byte offset, which makes
 * the message texts and positions part of the contract. The memory test measures heap growth
 * across a read, and the limits on depth, memory and unpacked size are each pushed past their
 * edge.
 */
#include "nbt/reader.h"

#include <malloc.h>

#include <limits>

#include <gtest/gtest.h>

#include "nbt/error.h"
#include "nbt/gzip.h"
#include "nbt/writer.h"
#include "nbt_bytes.h"
#include "support/files.h"
#include "support/shared_fixtures.h"

namespace fernwick::nbt {
namespace {

using test::NbtBytes;

// Bytes the heap hands out at this moment.
std::size_t heap_in_use() {
  // Large blocks are served by mmap and counted in hblkhd, not in uordblks. Without the second
  // term a list of several megabytes could go unnoticed by the memory test.
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Turns the outcome of a read into text, so that a table of cases can compare it in one line.
// Input that is wrongly accepted yields "(no error)", which matches no expected message.
// Exceptions other than Error pass through and fail the test.
std::string read_error(std::string_view bytes) {
  try {
    read_nbt(bytes);
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

// One root holds each payload type, with values at the edges of their ranges: 0xFF must come back
// as -1 and 0x8000 as the smallest 16-bit number, which shows sign handling and big-endian order.
// The two zero bytes at the end close "inner" and then the root.
TEST(NbtReader, ReadsEveryTagTypeAndWritesTheSameBytes) {
  const std::string bytes = NbtBytes()
                                .named(10, "root")
                                .named(1, "b")
                                .u8(0xFF)
                                .named(2, "s")
                                .u16(0x8000)
                                .named(3, "i")
                                .u32(0x7FFFFFFF)
                                .named(4, "l")
                                .u64(0x8000000000000000ULL)
                                .named(5, "f")
                                .u32(0x3FC00000)  // 1.5
                                .named(6, "d")
                                .u64(0xC004000000000000ULL)  // -2.5
                                .named(7, "ba")
                                .u32(2)
                                .u8(1)
                                .u8(0x80)
                                .named(8, "str")
                                .str(
                                    "a\xC0\x80"
                                    "b")  // U+0000 inside
                                .named(9, "list")
                                .u8(3)
                                .u32(2)
                                .u32(1)
                                .u32(2)
                                .named(9, "empty")
                                .u8(0)
                                .u32(0)
                                .named(11, "ia")
                                .u32(1)
                                .u32(0xFFFFFFFF)
                                .named(12, "la")
                                .u32(1)
                                .u64(42)
                                .named(10, "inner")
                                .named(8, "k")
                                .str("v")
                                .u8(0)
                                .u8(0)
                                .bytes();
  const NamedTag root = read_nbt(bytes);
  EXPECT_EQ(root.name, "root");
  const Compound& c = *root.tag.get_if<Compound>();
  EXPECT_EQ(*c.find("b")->get_if<std::int8_t>(), -1);
  EXPECT_EQ(*c.find("s")->get_if<std::int16_t>(), std::numeric_limits<std::int16_t>::min());
  EXPECT_EQ(*c.find("i")->get_if<std::int32_t>(), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(*c.find("l")->get_if<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(*c.find("f")->get_if<float>(), 1.5f);
  EXPECT_EQ(*c.find("d")->get_if<double>(), -2.5);
  EXPECT_EQ(*c.find("ba")->get_if<std::vector<std::int8_t>>(), (std::vector<std::int8_t>{1, -128}));
  // The explicit length 3 is needed because the literal would otherwise end at its NUL. The file
  // holds that character as the two bytes C0 80, and the reader turns them into a single zero
  // byte.
  EXPECT_EQ(*c.find("str")->get_if<std::string>(), std::string("a\0b", 3));
  const List& list = *c.find("list")->get_if<List>();
  EXPECT_EQ(list.element_type, TagType::kInt);
  EXPECT_EQ(std::get<std::vector<std::int32_t>>(list.items), (std::vector<std::int32_t>{1, 2}));
  // A list with element type 0 is accepted as long as its count is 0, and it keeps that type so it
  // can be written back unchanged. The same type with a count of 3 is refused in the malformed
  // cases below.
  EXPECT_EQ(c.find("empty")->get_if<List>()->element_type, TagType::kEnd);
  EXPECT_EQ(*c.find("ia")->get_if<std::vector<std::int32_t>>(), (std::vector<std::int32_t>{-1}));
  EXPECT_EQ(*c.find("la")->get_if<std::vector<std::int64_t>>(), (std::vector<std::int64_t>{42}));
  EXPECT_EQ(*c.find("inner")->get_if<Compound>()->find("k")->get_if<std::string>(), "v");

  // Byte equality also demands that the entries keep their order and that U+0000 goes back to its
  // two-byte form.
  EXPECT_EQ(write_nbt(root), bytes);
}

TEST(NbtReader, StringsOutsideTheBasicPlaneUseSurrogatePairs) {
  // U+1F600 as Java writes it: the two surrogate halves, three bytes each.
  const std::string java = "\xED\xA0\xBD\xED\xB8\x80";
  // The root need not be a compound: here it is a bare string tag. 0x1F600 less 0x10000 is 0xF600,
  // which splits into D83D and DE00, encoded as ED A0 BD and ED B8 80. In memory the pair becomes
  // one four-byte UTF-8 character.
  const std::string bytes = NbtBytes().named(8, "").str(java).bytes();
  const NamedTag root = read_nbt(bytes);
  EXPECT_EQ(*root.tag.get_if<std::string>(), "\xF0\x9F\x98\x80");
  EXPECT_EQ(write_nbt(root), bytes);
}

// The last byte of the sample closes the root, so no shorter prefix is complete. The whole list is
// read first, to make sure that each later failure comes from the cut alone.
TEST(NbtReader, EveryShortReadFails) {
  const std::string whole = test::two_server_list();
  ASSERT_NO_THROW(read_nbt(whole));
  for (std::size_t n = 0; n < whole.size(); ++n) {
    EXPECT_THROW(read_nbt(whole.substr(0, n)), Error) << "prefix of " << n << " bytes";
  }
}

TEST(NbtReader, MalformedInputIsRefusedWithItsPlace) {
  std::string deep;
  // Each round adds five bytes, an element type of list and a count of 1, so every list holds the
  // next one. After the three-byte root header, 513 of these headers end at 3 + 513 * 5 = 2568,
  // the offset in the "too deep" message.
  for (int i = 0; i < kMaxDepth + 2; ++i) deep += NbtBytes().u8(9).u32(1).bytes();
  // The offsets follow from a root header of three bytes, the type and a two-byte name length. A
  // bad length or string is reported where its length field starts, at byte 3, while a short read
  // is reported at the end of the data: 3 + 4 + 4 = 11 for the array with one of its million
  // numbers. The bytes C1 84 would decode to the letter D, which has a one-byte form, so the
  // longer one is refused.
  const struct {
    const char* what;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"empty input", "", "Unexpected end of NBT data at byte 0"},
      {"root is an end tag", std::string(1, '\0'), "NBT data holds no root tag"},
      {"unknown type", NbtBytes().named(10, "").u8(13).bytes(),
       "Unknown NBT tag type 13 at byte 3"},
      {"negative array length", NbtBytes().named(7, "").u32(0xFFFFFFFF).bytes(),
       "Negative NBT length -1 at byte 3"},
      {"length beyond the data", NbtBytes().named(11, "").u32(1000000).u32(1).bytes(),
       "Unexpected end of NBT data at byte 11"},
      {"list of end tags with items", NbtBytes().named(9, "").u8(0).u32(3).bytes(),
       "NBT list of end tags with 3 elements at byte 8"},
      {"bytes after the root", NbtBytes().named(1, "").u8(1).u8(0).bytes(),
       "Unexpected data after the NBT root tag at byte 4"},
      {"bare NUL in a string", NbtBytes().named(8, "").str(std::string(1, '\0')).bytes(),
       "Malformed NBT string at byte 3"},
      {"long form of a letter", NbtBytes().named(8, "").str("\xC1\x84").bytes(),
       "Malformed NBT string at byte 3"},
      {"lone surrogate", NbtBytes().named(8, "").str("\xED\xA0\xBD").bytes(),
       "Malformed NBT string at byte 3"},
      {"too deep", NbtBytes().named(9, "").bytes() + deep,
       "NBT nesting deeper than 512 at byte 2568"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.bytes), c.error) << c.what;
}

// A few bytes of a file can stand for a tag each: the numbers of a list stay packed, and what
// would take more memory than the bound is refused before it is allocated.
TEST(NbtReader, MemoryFollowsTheFileNotTheNumberOfElements) {
  constexpr std::uint32_t kCount = 8u << 20;
  const std::string numbers =
      NbtBytes().named(9, "").u8(1).u32(kCount).bytes() + std::string(kCount, '\x7F');
  // Taken after the input is built, so that the difference covers only what the read leaves
  // allocated.
  const std::size_t before = heap_in_use();
  const NamedTag list = read_nbt(numbers);
  // Packed, the list needs about 8 MiB, one byte per element, and the limit of 16 MiB leaves room
  // for overhead. A tag per element would need far more, since a tag can also hold a 64-bit
  // number.
  EXPECT_LT(heap_in_use() - before, 2 * std::size_t{kCount});
  EXPECT_EQ(list.tag.get_if<List>()->size(), kCount);
  EXPECT_EQ(write_nbt(list), numbers);

  // The counts are chosen so that the 8 MiB of zeros really contain the declared elements: an
  // empty compound takes one byte, an empty list five and an empty string two. The refusal is
  // therefore about memory and not about missing data. Byte 8 lies just behind the count, before
  // the first element.
  const struct {
    const char* what;
    std::string bytes;
    std::string error;
  } cases[] = {
      {"a list of empty compounds",
       NbtBytes().named(9, "").u8(10).u32(kCount).bytes() + std::string(kCount, '\0'),
       "NBT data takes more than 67108864 bytes in memory at byte 8"},
      {"a list of empty lists",
       NbtBytes().named(9, "").u8(9).u32(kCount / 5).bytes() + std::string(kCount, '\0'),
       "NBT data takes more than 67108864 bytes in memory at byte 8"},
      {"a list of empty strings",
       NbtBytes().named(9, "").u8(8).u32(kCount / 2).bytes() + std::string(kCount, '\0'),
       "NBT data takes more than 67108864 bytes in memory at byte 8"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.bytes), c.error) << c.what;
  // A compound of many one-byte entries grows entry by entry until the bound stops it.
  std::string many = NbtBytes().named(10, "").bytes();
  // Each entry takes four bytes, so about 4 MB of input must run into the bound of 64 MiB.
  for (std::uint32_t i = 0; i < 1'000'000; ++i) many += NbtBytes().named(1, "").u8(0).bytes();
  // The added zero closes the compound, which leaves the memory bound as the only reason to
  // refuse. Only the start of the message is compared, because the offset depends on how much
  // memory an entry is charged.
  EXPECT_TRUE(
      read_error(many + '\0').starts_with("NBT data takes more than 67108864 bytes in memory"))
      << read_error(many + '\0');
}

// These trees can be built in memory but have no valid encoding. A string length is stored in 16
// bits, so 70000 bytes exceed the largest value, 65535. A list names one element type for all its
// items, so the type must agree with each tag in a mixed vector as well as with the type of a
// packed one.
TEST(NbtReader, WriterRefusesWhatTheFormatCannotHold) {
  const struct {
    const char* what;
    NamedTag root;
    std::string error;
  } cases[] = {
      {"invalid UTF-8", {"", std::string("\xFF")}, "NBT string is not valid UTF-8"},
      {"string too long", {"", std::string(70000, 'x')}, "NBT string of 70000 bytes is too long"},
      {"mixed list",
       {"", List{TagType::kInt, std::vector<Tag>{std::int32_t{1}, std::int8_t{1}}}},
       "NBT list holds elements of two types"},
      {"numbers of another type",
       {"", List{TagType::kByte, std::vector<std::int32_t>{1}}},
       "NBT list holds elements of two types"},
  };
  for (const auto& c : cases) {
    try {
      write_nbt(c.root);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.error) << c.what;
    }
  }
}

TEST(NbtGzip, RoundTripsAndRefusesDamage) {
  const std::string plain = test::two_server_list();
  const std::string packed = gzip(plain);
  ASSERT_TRUE(is_gzip(packed));
  EXPECT_FALSE(is_gzip(plain));
  EXPECT_EQ(gunzip(packed), plain);
  EXPECT_THROW(gunzip(packed.substr(0, packed.size() / 2)), Error);
  std::string damaged = packed;
  // The fixed gzip header takes ten bytes, so byte 12 lies behind it and the change hits what
  // follows, not the signature that is_gzip looks for.
  damaged[12] = static_cast<char>(damaged[12] ^ 0x5A);
  EXPECT_THROW(gunzip(damaged), Error);
  const std::string big = gzip(std::string(1 << 20, 'a'));
  // The second argument caps the unpacked size: the input is small, but it would grow to 1 MiB,
  // far over 4096 bytes.
  EXPECT_THROW(gunzip(big, 4096), Error);
}

TEST(NbtRealFiles, ReadAndWriteBackByteForByte) {
  for (const char* name : {"nbt/bigtest.nbt", "nbt/servers.dat", "nbt/level.dat"}) {
    const auto path = fernwick::test::shared_fixture(name);
    // The skip leaves the whole test, so the files after an absent one are not checked either.
    if (!path) GTEST_SKIP() << "shared fixture " << name << " is absent";
    std::string bytes = fernwick::test::read_file(*path);
    // The comparison is made on unpacked bytes, since packing the same data again need not give
    // the same gzip stream.
    if (is_gzip(bytes)) bytes = gunzip(bytes);
    const NamedTag root = read_nbt(bytes);
    EXPECT_EQ(write_nbt(root), bytes) << name;
  }
}

TEST(NbtRealFiles, BigTestValues) {
  FW_REQUIRE_SHARED_FIXTURE(path, "nbt/bigtest.nbt");
  std::string bytes = fernwick::test::read_file(path);
  if (is_gzip(bytes)) bytes = gunzip(bytes);
  const NamedTag root = read_nbt(bytes);
  EXPECT_EQ(root.name, "Level");
  const Compound& level = *root.tag.get_if<Compound>();
  // The largest 64-bit and 16-bit numbers show that the full width is read. A round trip alone
  // would not reveal a mistake that reader and writer share.
  EXPECT_EQ(*level.find("longTest")->get_if<std::int64_t>(), 9223372036854775807LL);
  EXPECT_EQ(*level.find("shortTest")->get_if<std::int16_t>(), 32767);
  EXPECT_EQ(level.find("listTest (long)")->get_if<List>()->size(), 5u);
}

}  // namespace
}  // namespace fernwick::nbt
