/*
 * Reads the program's ELF headers and notes from its own memory, without opening a file, and takes
 * the load offset and the first GNU build id found there.
 */
#include "platform/program_image.h"

#include <elf.h>
#include <link.h>

#include <cstring>

namespace fernwick::platform {
namespace {

// The GNU build id among the notes of one program header, or "".
std::string build_id_in(const dl_phdr_info& info, const ElfW(Phdr) & header) {
  const auto* at = reinterpret_cast<const unsigned char*>(info.dlpi_addr + header.p_vaddr);
  const unsigned char* end = at + header.p_memsz;
  while (at + sizeof(ElfW(Nhdr)) <= end) {
    ElfW(Nhdr) note;
    std::memcpy(&note, at, sizeof(note));
    const unsigned char* name = at + sizeof(note);
    // Name and description are each padded to four bytes: a size of 4 stays 4, 5 becomes 8.
    const unsigned char* description = name + ((note.n_namesz + 3) & ~3u);
    // The name size counts the closing zero, so "GNU" has size 4 and memcmp checks the zero too.
    if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0 &&
        description + note.n_descsz <= end) {
      std::string hex;
      for (std::size_t i = 0; i < note.n_descsz; ++i) {
        hex.push_back("0123456789abcdef"[description[i] >> 4]);
        hex.push_back("0123456789abcdef"[description[i] & 0xF]);
      }
      return hex;
    }
    at = description + ((note.n_descsz + 3) & ~3u);
  }
  return {};
}

}  // namespace

ProgramImage program_image() {
  ProgramImage image;
  // The first object the loader reports is the program itself.
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& found = *static_cast<ProgramImage*>(data);
        // An offset added to the addresses in the headers, so 0 for a program linked to fixed
        // addresses.
        found.load_address = info->dlpi_addr;
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type != PT_NOTE) continue;
          found.build_id = build_id_in(*info, info->dlpi_phdr[i]);
          if (!found.build_id.empty()) break;
        }
        // Non-zero ends the iteration; otherwise the shared libraries that follow would overwrite
        // the result.
        return 1;
      },
      &image);
  return image;
}

}  // namespace fernwick::platform
