#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::shell {

/// One embedded page file: its key ("/" and the path inside the page's build output) and the
/// file compressed as one complete brotli stream.
struct PageFile {
  std::string_view path;
  std::span<const unsigned char> stored;
};

/// The page files compiled into the program. Immutable; lookups need no lock, and every
/// `get_file` decompresses into its own buffers, so no decompressed copy outlives a request.
class PageFileMap {
 public:
  /// `files` must be sorted by path and outlive the map (it is constant data).
  PageFileMap(std::span<const PageFile> files, std::vector<std::string> script_hashes);

  /// The content of the file whose key equals `key` exactly, or nothing when there is no such
  /// file or its stream does not decompress.
  std::optional<std::string> get_file(std::string_view key) const;

  /// Content-security digests ("'sha256-<base64>'") of the script files, ordered by file name
  /// without regard to case.
  const std::vector<std::string>& script_hashes() const { return script_hashes_; }

  std::span<const PageFile> files() const { return files_; }

 private:
  std::span<const PageFile> files_;
  std::vector<std::string> script_hashes_;
};

/// Decompresses one complete brotli stream; nothing when the stream is damaged or truncated.
std::optional<std::string> decompress_brotli(std::span<const unsigned char> stored);

/// The page built into this program (generated at build time from the page folder).
const PageFileMap& embedded_page_files();

}  // namespace fernwick::shell
