#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fernwick::util::file {

/// Why `id` cannot be a game or loader version, or nothing when it can. A version names the
/// folder "versions/<id>" and a path of the loader services' addresses, so it must stay one
/// plain name there: one holding a NUL byte ("version contains a NUL byte"), a slash or a
/// backslash ("version contains a path separator"), or that is "." or ".." ("version is a dot
/// segment") would name another folder or address. The empty text is no concern of this rule.
std::optional<std::string> version_id_fault(std::string_view id);

/// Whether `id` passes version_id_fault.
bool is_version_id(std::string_view id);

}  // namespace fernwick::util::file
