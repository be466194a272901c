#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace fernwick::game::java {

/// Unpacks the LZMA (or XZ) file `packed` into `target` and checks the unpacked bytes against
/// `sha1` and `size`. The bytes go to a temporary file beside `target` that is renamed over it
/// only when they match, so a failure leaves `target` as it was. Blocking; fails with a text.
std::expected<void, std::string> unpack_lzma_file(const std::filesystem::path& packed,
                                                  const std::filesystem::path& target,
                                                  std::string_view sha1, std::uint64_t size);

}  // namespace fernwick::game::java
