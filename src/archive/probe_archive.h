#pragma once

#include <filesystem>

#include <boost/asio/awaitable.hpp>

namespace fernwick::archive {

/// Whether the file opens as a ZIP archive whose central directory reads. Looks at no entry
/// data, checks no CRC, ignores the file's name; every problem (missing file, a folder, no
/// access, another kind of file, a file cut short) is false, never an error, and nothing is
/// logged. The file is closed again before the answer. Blocking.
bool probe_archive(const std::filesystem::path& path);

/// probe_archive() on the blocking pool; a probe that cannot finish is false too.
boost::asio::awaitable<bool> is_valid_jar(std::filesystem::path path);

}  // namespace fernwick::archive
