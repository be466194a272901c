/*
 * Feeds small hand-made files to read_elf_architecture and checks the architecture name or exact
 * error text that comes back.
 */
#include "game/java/elf_architecture.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "support/files.h"

namespace fernwick::game::java {
namespace {

/// The first bytes of an ELF file for `machine`, in little- or big-endian order.
std::string elf_header(std::uint16_t machine, bool little_endian = true) {
  // Bytes not set below stay zero; only the magic, class, byte order and machine fields are filled
  // in.
  std::string bytes(64, '\0');
  bytes[0] = 0x7F;
  bytes[1] = 'E';
  bytes[2] = 'L';
  bytes[3] = 'F';
  bytes[4] = 2;  // 64-bit
  bytes[5] = little_endian ? 1 : 2;
  // The machine field is two bytes at offset 18, in the order byte 5 announces: 183 is B7 00 in
  // little-endian and 00 B7 in big-endian.
  bytes[18] = static_cast<char>(little_endian ? machine & 0xFF : machine >> 8);
  bytes[19] = static_cast<char>(little_endian ? machine >> 8 : machine & 0xFF);
  return bytes;
}

TEST(ElfArchitectureTest, MachineFieldNamesTheArchitectureOrFails) {
  constexpr const char* kNotElf = "Этот файл не является легальным исполняемым файлом ELF";
  constexpr const char* kUnknown = "Суждение об этой архитектуре не поддерживается";
  struct Case {
    const char* label;
    std::string bytes;
    std::expected<std::string, std::string> arch;
  };
  // The x86 row also carries the 64-bit class byte, so the answer must come from the machine
  // field. The 19-byte row has a valid magic but ends halfway through that field.
  const Case cases[] = {
      {"x86", elf_header(3), "x86"},
      {"x86-64", elf_header(62), "x86_64"},
      {"aarch64", elf_header(183), "aarch64"},
      {"big-endian aarch64", elf_header(183, false), "aarch64"},
      {"RISC-V", elf_header(243), std::unexpected(kUnknown)},
      {"shell script", "#!/bin/sh\nexec java \"$@\"\n", std::unexpected(kNotElf)},
      {"too short", elf_header(62).substr(0, 19), std::unexpected(kNotElf)},
      {"empty", "", std::unexpected(kNotElf)},
  };
  fernwick::test::TempFolder temp;
  for (const auto& c : cases) {
    const auto path = temp / "java";
    fernwick::test::write_file(path, c.bytes);
    EXPECT_EQ(read_elf_architecture(path), c.arch) << c.label;
  }
  // Only failure is required here; the error text is left open.
  EXPECT_FALSE(read_elf_architecture(temp / "missing").has_value());
}

}  // namespace
}  // namespace fernwick::game::java
