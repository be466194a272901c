/*
 * Reads the first 20 bytes of a file, checks that they begin an ELF header, and maps the machine
 * field to a processor name. The byte order is taken from the header itself, so the result does
 * not depend on the machine running this.
 */
#include "game/java/elf_architecture.h"

#include <array>
#include <cstdint>
#include <fstream>

namespace fernwick::game::java {
namespace {

constexpr std::size_t kHeaderPrefix = 20;  // identification (16 bytes), e_type, e_machine
constexpr unsigned char kLittleEndian = 1;
constexpr unsigned char kBigEndian = 2;

constexpr std::uint16_t kMachineX86 = 3;
constexpr std::uint16_t kMachineX86_64 = 62;
constexpr std::uint16_t kMachineAarch64 = 183;

}  // namespace

std::expected<std::string, std::string> read_elf_architecture(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected("Failed to open " + path.string());
  std::array<unsigned char, kHeaderPrefix> header{};
  // A file shorter than 20 bytes makes the read fail, so every index used below holds a byte from
  // the file.
  if (!file.read(reinterpret_cast<char*>(header.data()), header.size())) {
    return std::unexpected("Этот файл не является легальным исполняемым файлом ELF");
  }
  const bool is_elf = header[0] == 0x7F && header[1] == 'E' && header[2] == 'L' && header[3] == 'F';
  const unsigned char data = header[5];
  if (!is_elf || (data != kLittleEndian && data != kBigEndian)) {
    return std::unexpected("Этот файл не является легальным исполняемым файлом ELF");
  }
  // Bytes 18 and 19 hold the machine number. Little-endian 3E 00 and big-endian 00 3E both give
  // 62, which is x86_64.
  const std::uint16_t machine = data == kLittleEndian
                                    ? static_cast<std::uint16_t>(header[18] | (header[19] << 8))
                                    : static_cast<std::uint16_t>((header[18] << 8) | header[19]);
  switch (machine) {
    case kMachineX86: return "x86";
    case kMachineX86_64: return "x86_64";
    case kMachineAarch64: return "aarch64";
    default: return std::unexpected("Суждение об этой архитектуре не поддерживается");
  }
}

}  // namespace fernwick::game::java
