#pragma once

#include <filesystem>
#include <optional>

namespace fernwick::platform {

/// How hard_link_or_copy() placed the file.
enum class LinkOutcome { kLinked, kCopied };

/// Performs one link(2) call; answers 0 or the errno value. Tests pass their own to reach the
/// copy fallback without a second file system.
using LinkFunction = int (*)(const std::filesystem::path& existing,
                             const std::filesystem::path& new_name);

/// Makes `target` name the same file as `source` (a hard link). When the file system refuses
/// a link between the two places (EXDEV: another file system; EPERM: links not allowed there)
/// the file is copied instead. Either way the file appears under a temporary name beside the
/// target first and is then renamed over it, so an existing target is replaced at once and a
/// failure leaves it untouched. Throws PlatformError ("Failed to link {target} to {source}:
/// {reason}") for any other failure.
LinkOutcome hard_link_or_copy(const std::filesystem::path& source,
                              const std::filesystem::path& target, LinkFunction link = nullptr);

/// hard_link_or_copy() over a `target` that must still be there: the new file and the target
/// swap names in one step (the old file is then removed), so a target that somebody removed
/// or renamed meanwhile is not made again. Answers nothing, and leaves nothing, when the target
/// is gone. Throws PlatformError as above.
std::optional<LinkOutcome> hard_link_or_copy_over(const std::filesystem::path& source,
                                                  const std::filesystem::path& target,
                                                  LinkFunction link = nullptr);

}  // namespace fernwick::platform
