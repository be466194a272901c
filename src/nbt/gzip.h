#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fernwick::nbt {

/// True when `bytes` begin with the gzip signature (1F 8B).
bool is_gzip(std::string_view bytes);

/// The bytes inside a gzip stream. Throws nbt::Error when the stream is damaged or ends early,
/// or when it would unpack to more than `max_size` bytes.
std::string gunzip(std::string_view bytes, std::size_t max_size = std::size_t{64} << 20);

/// `bytes` as a gzip stream.
std::string gzip(std::string_view bytes);

}  // namespace fernwick::nbt
