#include "support/zip_builder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include <archive.h>
#include <archive_entry.h>

namespace fernwick::test {

void write_zip(const std::filesystem::path& path, const std::vector<ZipMember>& entries) {
  std::unique_ptr<struct archive, decltype(&archive_write_free)> writer(archive_write_new(),
                                                                        archive_write_free);
  archive_write_set_format_zip(writer.get());
  archive_write_set_options(writer.get(), "zip:compression=deflate");
  if (archive_write_open_filename(writer.get(), path.c_str()) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(writer.get()));
  }
  for (const ZipMember& member : entries) {
    std::unique_ptr<struct archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                               archive_entry_free);
    archive_entry_set_pathname(entry.get(), member.name.c_str());
    archive_entry_set_perm(entry.get(), 0644);
    switch (member.kind) {
      case ZipMember::Kind::File:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_size(entry.get(),
                               static_cast<la_int64_t>(member.content.size() + member.zeros));
        break;
      case ZipMember::Kind::Directory: archive_entry_set_filetype(entry.get(), AE_IFDIR); break;
      case ZipMember::Kind::Symlink:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), member.content.c_str());
        break;
    }
    if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK) {
      throw std::runtime_error(archive_error_string(writer.get()));
    }
    if (member.kind == ZipMember::Kind::File && !member.content.empty()) {
      archive_write_data(writer.get(), member.content.data(), member.content.size());
    }
    if (member.kind == ZipMember::Kind::File && member.zeros > 0) {
      static const std::string kBlock(std::size_t{1} << 20, '\0');
      for (std::uint64_t left = member.zeros; left > 0;) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, kBlock.size()));
        archive_write_data(writer.get(), kBlock.data(), piece);
        left -= piece;
      }
    }
  }
  archive_write_close(writer.get());
}

void patch_bytes(const std::filesystem::path& path, const std::string& from,
                 const std::string& to) {
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  for (std::size_t at = bytes.find(from); at != std::string::npos;
       at = bytes.find(from, at + to.size())) {
    bytes.replace(at, from.size(), to);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace fernwick::test
