// Run: build-fuzz/fuzz/nbt_fuzz -max_total_time=300 fuzz/nbt/corpus
// Reads arbitrary bytes as NBT: the reader must refuse them with nbt::Error or accept them, and
// what it accepts must write back to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "nbt/error.h"
#include "nbt/reader.h"
#include "nbt/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fernwick::nbt::NamedTag root;
  try {
    root = fernwick::nbt::read_nbt(bytes);
  } catch (const fernwick::nbt::Error&) {
    return 0;
  }
  // Floats with a NaN payload are kept bit for bit, so the round trip is exact for all input.
  if (fernwick::nbt::write_nbt(root) != bytes) std::abort();
  return 0;
}
