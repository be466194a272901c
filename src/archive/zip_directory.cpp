/*
 * Reads a ZIP file's central directory once and then inflates single entries on demand. open() has
 * State find the end record, load the directory and fill a list of entries, their locations and a
 * map from name to index. stream() turns a name into an index, stream_at() feeds that one entry to
 * libarchive and passes on the inflated pieces, and read() gathers them into a string. Everything
 * goes through the one open file in State, and each read seeks first.
 */
#include "archive/zip_directory.h"

#include "archive/archive_read_handle.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <unordered_map>

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

namespace fernwick::archive {
namespace fs = std::filesystem;
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
// The sizes here cover the fixed part of each record; names, extra fields and comments follow it
// and are added from the lengths stated inside.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
// The comment length is a 16-bit field, so the end record must start within the last 22 + 65,535 =
// 65,557 bytes of the file.
constexpr std::size_t kMaxComment = 0xFFFF;
/// A directory this large would list hundreds of thousands of entries; no jar has one, and the
/// map of names must stay small however the file lies about itself.
constexpr std::uint64_t kMaxDirectoryBytes = 16u << 20;
constexpr std::uint16_t kLengthAtEnd = 0x0008;

// ZIP numbers are little-endian: the bytes 50 4b read as 0x4b50. The cast to unsigned char stops
// bytes above 0x7F from being sign-extended. Nothing here checks the range, so callers make sure
// the bytes exist first.
std::uint16_t u16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t u32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}
std::uint64_t u64(std::string_view b, std::size_t at) {
  return static_cast<std::uint64_t>(u32(b, at)) | static_cast<std::uint64_t>(u32(b, at + 4)) << 32;
}
// Overwrites four bytes in place, lowest first; the string must already reach past at + 3.
void put_u32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

/// Where one file entry lies in the file, as the central directory says.
struct Location {
  // An offset from the start of the real file, once read_directory() has added its shift.
  std::uint64_t local_header = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
  std::uint32_t crc32 = 0;
};

/// A folder, a link or another kind by the entry's name and attributes (Unix modes when made on
/// Unix, the DOS folder bit otherwise), as libarchive tells them apart.
EntryKind entry_kind(std::string_view name, std::uint16_t made_by, std::uint32_t attributes) {
  // The trailing slash wins over whatever the attributes say.
  if (name.ends_with('/')) return EntryKind::Directory;
  constexpr std::uint32_t kTypeMask = 0170000, kRegular = 0100000, kFolder = 0040000,
                          kLink = 0120000;
  if ((made_by >> 8) == 3) {
    // The Unix mode sits in the upper 16 bits of the attributes. A type of 0 means that no type
    // was recorded, and the entry counts as a file.
    const std::uint32_t type = (attributes >> 16) & kTypeMask;
    if (type == 0 || type == kRegular) return EntryKind::File;
    if (type == kFolder) return EntryKind::Directory;
    if (type == kLink) return EntryKind::Link;
    return EntryKind::Other;
  }
  return (attributes & 0x10) == 0 ? EntryKind::File : EntryKind::Directory;
}

/// Takes the 64-bit values of a ZIP64 extra field for the 32-bit fields that hold all ones.
void apply_zip64_extra(std::string_view extra, Location& location, bool wide_size,
                       bool wide_compressed, bool wide_offset) {
  // The extra field is a chain of records, each with a two-byte id, a two-byte length and its
  // data. A length that runs past the end is cut to what is there, and the next step then ends the
  // loop.
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const std::uint16_t id = u16(extra, at);
    const std::uint16_t length = u16(extra, at + 2);
    const std::string_view field =
        extra.substr(at + 4, std::min<std::size_t>(length, extra.size() - at - 4));
    at += 4 + length;
    if (id != 0x0001) continue;
    std::size_t pos = 0;
    // Only the fields marked wide are present, packed in the order of the calls below, so each
    // take() must move pos on. If just the offset is wide, it is the first 8 bytes. When the data
    // runs out, the 32-bit value stays as it was.
    const auto take = [&](std::uint64_t& out) {
      if (pos + 8 > field.size()) return;
      out = u64(field, pos);
      pos += 8;
    };
    if (wide_size) take(location.size);
    if (wide_compressed) take(location.compressed_size);
    if (wide_offset) take(location.local_header);
    return;
  }
}

}  // namespace

// What open() builds and the other methods share. listed and locations run in parallel, and the
// indexes in files point into both, so an entry must be added to the two together and never moved.
struct ZipDirectory::State {
  fs::path path;
  std::ifstream file;
  std::uint64_t file_size = 0;
  std::unordered_map<std::string, std::size_t> files;  ///< name -> first file entry's index
  std::vector<ZipDirectory::Listed> listed;
  std::vector<Location> locations;  ///< one per listed entry

  ArchiveError error(std::string_view step, std::string_view cause) const {
    return ArchiveError(fmt::format("Failed to {} {}: {}", step, path.string(), cause));
  }

  /// `count` bytes at `offset`, or fewer where the file ends.
  std::string read_at(std::uint64_t offset, std::uint64_t count) {
    if (offset >= file_size) return {};
    count = std::min(count, file_size - offset);
    std::string bytes(count, '\0');
    // An earlier read that hit the end leaves the stream in a failed state, in which further reads
    // would do nothing.
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(bytes.data(), static_cast<std::streamsize>(count));
    // The string shrinks to what was really read. Callers compare its size with what they asked
    // for to notice a short file.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return bytes;
  }

  std::expected<void, ArchiveError> read_directory();
};

// Works backwards from the end of the file: end record, ZIP64 record if there is one, then the
// directory itself, whose entries are walked last. A failure leaves State unfit for use, and
// open() throws it away.
std::expected<void, ArchiveError> ZipDirectory::State::read_directory() {
  const auto not_zip = [&] { return std::unexpected(error("open", "not a readable ZIP archive")); };
  const std::uint64_t tail_size = std::min<std::uint64_t>(file_size, kEndSize + kMaxComment);
  const std::uint64_t tail_start = file_size - tail_size;
  const std::string tail = read_at(tail_start, tail_size);
  if (tail.size() != tail_size || tail_size < kEndSize) return not_zip();
  // The end record is the last signature whose comment fits in what follows it.
  std::optional<std::size_t> end;
  // Goes from the last place a record could start down to 0. In a 100-byte file without a comment
  // the first try is 100 - 22 = 78, and 78 + 22 + 0 fits. The fit test skips signature bytes that
  // merely occur inside a comment near the end.
  for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
    if (u32(tail, at) == kEndSignature && at + kEndSize + u16(tail, at + 20) <= tail.size()) {
      end = at;
      break;
    }
  }
  if (!end) return not_zip();
  const std::uint64_t end_offset = tail_start + *end;
  std::uint64_t entries = u16(tail, *end + 10);
  std::uint64_t directory_size = u32(tail, *end + 12);
  std::uint64_t directory_offset = u32(tail, *end + 16);
  // The directory is taken to end where the end record begins, or where the ZIP64 record begins if
  // one is found below.
  std::uint64_t directory_end = end_offset;
  if (end_offset >= kZip64LocatorSize) {
    const std::string locator = read_at(end_offset - kZip64LocatorSize, kZip64LocatorSize);
    if (locator.size() == kZip64LocatorSize && u32(locator, 0) == kZip64LocatorSignature) {
      // The record normally sits right before its locator; a file with data put in front of
      // the archive has every stated offset short by that much.
      const std::uint64_t stated = u64(locator, 8);
      const std::uint64_t before = end_offset - kZip64LocatorSize;
      // Tries the stated place first, then the one right before the locator. With fewer than 56
      // bytes before the locator, the second try repeats the first, so the subtraction cannot
      // wrap.
      for (const std::uint64_t at :
           {stated, before >= kZip64EndSize ? before - kZip64EndSize : stated}) {
        const std::string record = read_at(at, kZip64EndSize);
        if (record.size() == kZip64EndSize && u32(record, 0) == kZip64EndSignature) {
          entries = u64(record, 32);
          directory_size = u64(record, 40);
          directory_offset = u64(record, 48);
          directory_end = at;
          break;
        }
      }
    }
  }
  // Must come before the read, which allocates as many bytes as the directory claims, up to the
  // file's size.
  if (directory_size > kMaxDirectoryBytes) {
    return std::unexpected(error(
        "open", fmt::format("its central directory of {} bytes is too large", directory_size)));
  }
  // Keeps the subtraction for start from wrapping below zero.
  if (directory_size > directory_end) return not_zip();
  // Where the directory really is tells how far every stated offset is off (data in front).
  std::uint64_t start = directory_end - directory_size;
  std::string directory = read_at(start, directory_size);
  // No directory entry where the sizes put it means that something lies between the directory and
  // the end record. The stated offset is used instead, and the shift becomes 0.
  if (entries > 0 && (directory.size() < 4 || u32(directory, 0) != kCentralSignature)) {
    start = directory_offset;
    directory = read_at(start, directory_size);
  }
  if (directory.size() != directory_size) return not_zip();
  // With 1,000 bytes in front of the archive, a directory stated at 5,000 is found at 6,000. The
  // shift is 1,000, and a local header stated at 0 is looked for at 1,000.
  const std::int64_t shift =
      static_cast<std::int64_t>(start) - static_cast<std::int64_t>(directory_offset);

  // The walk is led by signatures and bytes, not by the stated entry count; it stops at the first
  // record that is not a directory entry.
  for (std::size_t at = 0; at + kCentralSize <= directory.size();) {
    if (u32(directory, at) != kCentralSignature) break;
    const std::uint16_t made_by = u16(directory, at + 4);
    const std::size_t name_length = u16(directory, at + 28);
    const std::size_t extra_length = u16(directory, at + 30);
    const std::size_t comment_length = u16(directory, at + 32);
    const std::size_t next = at + kCentralSize + name_length + extra_length + comment_length;
    // Checked before the name and the extra field are touched, as both lie within this record.
    if (next > directory.size()) return std::unexpected(error("read", "Truncated ZIP file data"));
    Location location{.local_header = u32(directory, at + 42),
                      .compressed_size = u32(directory, at + 20),
                      .size = u32(directory, at + 24),
                      .crc32 = u32(directory, at + 16)};
    const std::string_view name(directory.data() + at + kCentralSize, name_length);
    // The three flags are worked out from the 32-bit values before the call starts to replace
    // them.
    apply_zip64_extra(
        std::string_view(directory).substr(at + kCentralSize + name_length, extra_length), location,
        location.size == 0xFFFFFFFF, location.compressed_size == 0xFFFFFFFF,
        location.local_header == 0xFFFFFFFF);
    // Signed arithmetic lets the shift be negative. An offset that ends up outside the file is not
    // caught here but when the entry is read, where read_at() comes back short.
    location.local_header =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(location.local_header) + shift);
    const EntryKind kind = entry_kind(name, made_by, u32(directory, at + 38));
    if (kind == EntryKind::File) {
      // The index is the size before the push below, so this has to come first.
      files.try_emplace(std::string(name), listed.size());  // the first entry of a name wins
    }
    listed.push_back(
        {ArchiveEntry{std::string(name), kind, location.size}, location.compressed_size});
    locations.push_back(location);
    at = next;
  }
  return {};
}

ZipDirectory::ZipDirectory(std::unique_ptr<State> state) : state_(std::move(state)) {}
// The moves and the destructor are defaulted here, where State is a complete type, as the
// unique_ptr needs to delete it.
ZipDirectory::ZipDirectory(ZipDirectory&&) noexcept = default;
ZipDirectory& ZipDirectory::operator=(ZipDirectory&&) noexcept = default;
ZipDirectory::~ZipDirectory() = default;

std::expected<ZipDirectory, ArchiveError> ZipDirectory::open(const fs::path& path) {
  auto state = std::make_unique<State>();
  // Set before anything can fail, since error() puts the path into its text.
  state->path = path;
  std::error_code ec;
  // Only a regular file has an end: opening a pipe would wait for a writer.
  if (!fs::is_regular_file(path, ec)) {
    return std::unexpected(state->error("open", ec ? ec.message() : "not a regular file"));
  }
  state->file_size = fs::file_size(path, ec);
  state->file.open(path, std::ios::binary);
  if (ec || !state->file) {
    return std::unexpected(state->error("open", ec ? ec.message() : "cannot be opened"));
  }
  if (auto read = state->read_directory(); !read) return std::unexpected(std::move(read.error()));
  return ZipDirectory(std::move(state));
}

// Knows file entries only; a folder or link of that name gives false.
bool ZipDirectory::has_file(std::string_view name) const {
  return state_->files.contains(std::string(name));
}

const fs::path& ZipDirectory::path() const { return state_->path; }

namespace {

/// One entry handed to libarchive's streaming ZIP reader as if it were a whole archive: its
/// local header (with the sizes of the central directory written in), then its data.
struct EntryStream {
  // Borrowed from State; the stream must not outlive it.
  std::ifstream* file = nullptr;
  std::string header;
  bool header_given = false;
  std::uint64_t data_offset = 0;
  std::uint64_t data_left = 0;
  std::array<char, kBlockSize> block{};
};

// The read callback of libarchive: a positive count for a block, 0 at the end, -1 on error. The
// block handed out must stay valid until the next call, which is why header and block live in
// EntryStream.
la_ssize_t read_stream(struct archive* handle, void* opaque, const void** out) {
  auto& stream = *static_cast<EntryStream*>(opaque);
  if (!stream.header_given) {
    stream.header_given = true;
    *out = stream.header.data();
    return static_cast<la_ssize_t>(stream.header.size());
  }
  if (stream.data_left == 0) return 0;
  const auto count =
      static_cast<std::streamsize>(std::min<std::uint64_t>(stream.data_left, kBlockSize));
  stream.file->clear();
  // Seeks by its own offset for each block, so it does not matter where the shared file was left.
  stream.file->seekg(static_cast<std::streamoff>(stream.data_offset));
  stream.file->read(stream.block.data(), count);
  const std::streamsize got = stream.file->gcount();
  if (got <= 0) {
    archive_set_error(handle, EIO, "Truncated ZIP file data");
    return -1;
  }
  stream.data_offset += static_cast<std::uint64_t>(got);
  stream.data_left -= static_cast<std::uint64_t>(got);
  *out = stream.block.data();
  return got;
}

}  // namespace

std::expected<std::optional<ZipDirectory::StreamEnd>, ArchiveError> ZipDirectory::stream(
    std::string_view name, std::uint64_t cap, const std::function<bool(std::string_view)>& piece) {
  const auto found = state_->files.find(std::string(name));
  if (found == state_->files.end()) return std::nullopt;
  return stream_at(found->second, cap, piece);
}

// An index past the list, or one of a folder, link or other kind, gives nothing rather than an
// error. A result says how the stream ended: complete, stopped by the callback, or over the cap.
std::expected<std::optional<ZipDirectory::StreamEnd>, ArchiveError> ZipDirectory::stream_at(
    std::size_t index, std::uint64_t cap, const std::function<bool(std::string_view)>& piece) {
  if (index >= state_->listed.size() || state_->listed[index].entry.kind != EntryKind::File)
    return std::nullopt;
  const Location& location = state_->locations[index];
  const auto truncated = [&] {
    return std::unexpected(state_->error("read", "Truncated ZIP file data"));
  };

  EntryStream stream;
  stream.file = &state_->file;
  stream.header = state_->read_at(location.local_header, kLocalSize);
  if (stream.header.size() != kLocalSize || u32(stream.header, 0) != kLocalSignature)
    return truncated();
  // The local header has its own name and extra lengths, which may differ from those in the
  // directory, so the start of the data can only be worked out from here.
  const std::uint64_t rest = u16(stream.header, 26) + std::uint64_t{u16(stream.header, 28)};
  stream.header += state_->read_at(location.local_header + kLocalSize, rest);
  if (stream.header.size() != kLocalSize + rest) return truncated();
  stream.data_offset = location.local_header + kLocalSize + rest;
  stream.data_left = location.compressed_size;
  // The first test makes the subtraction in the second one valid; adding offset and size instead
  // could overflow.
  if (stream.data_offset > state_->file_size ||
      stream.data_left > state_->file_size - stream.data_offset) {
    return truncated();
  }
  // Sizes that follow the data in a descriptor are known from the directory: written into the
  // header, the reader needs nothing after the data.
  if (location.size < 0xFFFFFFFF && location.compressed_size < 0xFFFFFFFF) {
    // Entries too big for the 32-bit fields skip this block and keep their header as stored.
    const std::uint16_t flags = u16(stream.header, 6) & static_cast<std::uint16_t>(~kLengthAtEnd);
    stream.header[6] = static_cast<char>(flags & 0xFF);
    stream.header[7] = static_cast<char>(flags >> 8);
    put_u32(stream.header, 14, location.crc32);
    put_u32(stream.header, 18, static_cast<std::uint32_t>(location.compressed_size));
    put_u32(stream.header, 22, static_cast<std::uint32_t>(location.size));
  }

  // Declared after stream, so it is freed first and libarchive never holds a pointer to a dead
  // EntryStream.
  std::unique_ptr<struct archive, ArchiveFree> handle(archive_read_new());
  if (!handle) return std::unexpected(state_->error("read", "out of memory"));
  const auto failed = [&] {
    const char* text = archive_error_string(handle.get());
    return std::unexpected(
        state_->error("read", text != nullptr ? text : "not a readable ZIP entry"));
  };
  // The streaming reader goes forward only and needs no seek callback, which suits a lone entry
  // without a central directory.
  archive_read_support_format_zip_streamable(handle.get());
  if (archive_read_open2(handle.get(), &stream, nullptr, &read_stream, nullptr, nullptr) !=
      ARCHIVE_OK) {
    return failed();
  }
  struct archive_entry* entry = nullptr;
  // Warnings are let through; only codes worse than ARCHIVE_WARN count as failure.
  if (archive_read_next_header(handle.get(), &entry) < ARCHIVE_WARN) return failed();

  std::array<char, kBlockSize> block{};
  std::uint64_t given = 0;
  for (;;) {
    const la_ssize_t got = archive_read_data(handle.get(), block.data(), block.size());
    if (got < 0) return failed();
    if (got == 0) break;
    const auto size = static_cast<std::uint64_t>(got);
    // The cap counts inflated bytes. With a cap of 100,000 and blocks of 65,536, the second block
    // would reach 131,072, so its first 34,464 bytes are passed on and the answer is OverLimit.
    // Content of exactly the cap is Complete.
    if (given + size > cap) {
      if (given < cap && !piece(std::string_view(block.data(), cap - given)))
        return StreamEnd::Stopped;
      return StreamEnd::OverLimit;
    }
    given += size;
    if (!piece(std::string_view(block.data(), static_cast<std::size_t>(size))))
      return StreamEnd::Stopped;
  }
  return StreamEnd::Complete;
}

// An entry over the cap is not an error here: data then holds its first cap bytes and whole is
// false, so callers must look at whole. A missing name gives nothing.
std::expected<std::optional<EntryContent>, ArchiveError> ZipDirectory::read(std::string_view name,
                                                                            std::uint64_t cap) {
  EntryContent content;
  auto streamed = stream(name, cap, [&](std::string_view piece) {
    content.data.append(piece);
    return true;
  });
  if (!streamed) return std::unexpected(std::move(streamed.error()));
  if (!*streamed) return std::nullopt;
  content.whole = **streamed == StreamEnd::Complete;
  return content;
}

// The position of an entry in this list is the index stream_at() takes.
const std::vector<ZipDirectory::Listed>& ZipDirectory::entries() const { return state_->listed; }

}  // namespace fernwick::archive
