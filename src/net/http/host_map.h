#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::net::http {

/// Sends requests for fixed outside addresses elsewhere: each entry maps an origin (scheme, host
/// and a port other than the scheme's default; compared without case) to a replacement (scheme,
/// host, port and an optional path prefix). A mapped URL keeps its path and query. This is how
/// tests and end-to-end checks point every built-in address at loopback fakes.
class HostMap {
 public:
  struct Entry {
    std::string origin;       ///< normalised: lower-case scheme and host, default port left out
    std::string replacement;  ///< as given, without a trailing "/"
  };

  HostMap() = default;

  /// Reads `origin=replacement` pairs separated by ";" (blank pairs are skipped). Fails naming
  /// the first pair that is not two absolute http(s) or ws(s) URLs without query or fragment,
  /// or whose origin carries a path.
  static std::expected<HostMap, std::string> parse(std::string_view text);

  /// The URL sent in place of `url`, or nothing when its origin is not mapped (or it does not
  /// parse).
  [[nodiscard]] std::optional<std::string> rewrite(std::string_view url) const;

  /// `url` rewritten when mapped, else unchanged.
  [[nodiscard]] std::string apply(std::string url) const;

  [[nodiscard]] bool empty() const { return entries_.empty(); }
  [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

/// The process's map, read from FERNWICK_HOST_MAP on first use and kept for the whole run. When
/// the variable is set this logs once, at warn level, which origins are redirected; an entry
/// that does not read is logged as an error and the variable is ignored whole.
std::shared_ptr<const HostMap> process_host_map();

}  // namespace fernwick::net::http
