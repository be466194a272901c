#include "platform/hard_link.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "platform/atomic_file.h"
#include "platform/platform_error.h"

namespace fernwick::platform {
namespace {

int system_link(const std::filesystem::path& existing, const std::filesystem::path& new_name) {
  return ::link(existing.c_str(), new_name.c_str()) == 0 ? 0 : errno;
}

[[noreturn]] void fail(const std::filesystem::path& source, const std::filesystem::path& target,
                       const std::string& reason) {
  throw PlatformError(
      fmt::format("Failed to link {} to {}: {}", target.string(), source.string(), reason));
}

/// Copies `source` to `temp` and flushes it, so the rename that follows publishes whole bytes.
std::error_code copy_flushed(const std::filesystem::path& source,
                             const std::filesystem::path& temp) {
  std::error_code ec;
  std::filesystem::copy_file(source, temp, ec);
  if (ec) return ec;
  const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) ec = std::error_code(errno, std::generic_category());
  if (fd >= 0) ::close(fd);
  return ec;
}

/// The file `source` names, under a temporary name beside `target`: a link, or a copy where the
/// file system refuses one.
std::pair<std::filesystem::path, LinkOutcome> beside_target(const std::filesystem::path& source,
                                                            const std::filesystem::path& target,
                                                            LinkFunction link) {
  if (link == nullptr) link = system_link;
  auto temp = temporary_path_beside(target);
  auto outcome = LinkOutcome::kLinked;
  if (const int error = link(source, temp); error != 0) {
    if (error != EXDEV && error != EPERM) fail(source, target, std::strerror(error));
    if (auto ec = copy_flushed(source, temp)) {
      ::unlink(temp.c_str());
      fail(source, target, ec.message());
    }
    outcome = LinkOutcome::kCopied;
  }
  return {std::move(temp), outcome};
}

}  // namespace

LinkOutcome hard_link_or_copy(const std::filesystem::path& source,
                              const std::filesystem::path& target, LinkFunction link) {
  const auto [temp, outcome] = beside_target(source, target, link);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    fail(source, target, std::strerror(error));
  }
  // rename(2) does nothing when both names already are the same file (the target was linked
  // to the source before), which would leave the temporary name behind.
  ::unlink(temp.c_str());
  return outcome;
}

std::optional<LinkOutcome> hard_link_or_copy_over(const std::filesystem::path& source,
                                                  const std::filesystem::path& target,
                                                  LinkFunction link) {
  const auto [temp, outcome] = beside_target(source, target, link);
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    if (error == ENOENT) return std::nullopt;
    fail(source, target, std::strerror(error));
  }
  // The temporary name holds the replaced file now.
  ::unlink(temp.c_str());
  return outcome;
}

}  // namespace fernwick::platform
