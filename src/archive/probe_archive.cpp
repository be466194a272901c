#include "archive/probe_archive.h"

#include <system_error>

#include "archive/zip_reader.h"
#include "core/runtime.h"

namespace fernwick::archive {

bool probe_archive(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  auto reader = ZipReader::open(path);
  if (!reader) return false;
  // The first header makes the reader load the central directory; no entry data is read.
  return reader->next().has_value();
}

boost::asio::awaitable<bool> is_valid_jar(std::filesystem::path path) {
  try {
    co_return co_await run_blocking("probe archive", [&] { return probe_archive(path); });
  } catch (const Error&) {
    co_return false;
  }
}

}  // namespace fernwick::archive
