#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace fernwick::installations::registry {

/// The folder id an installation gets from `text` (its trimmed name, or its own game
/// directory's text): always one safe path component, whatever the text holds. Colons are
/// dropped; slashes, backslashes and control characters (NUL among them) become "_"; leading
/// dots go, so "." and ".." and hidden names such as the content store's ".store" never come
/// out; a device name of the other platform (CON, NUL, COM1, ...) gets a "_"; an empty result
/// becomes "installation"; a long text is cut to 100 bytes at a character boundary.
std::string folder_id_base(std::string_view text);

/// `base`, or "{base} ({n})" with the first n from 1 up that `taken` refuses.
std::string unique_folder_id(const std::string& base,
                             const std::function<bool(std::string_view)>& taken);

/// True when `id` is a text that folder_id_base leaves unchanged.
bool is_safe_folder_id(std::string_view id);

}  // namespace fernwick::installations::registry
