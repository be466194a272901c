#pragma once

#include <optional>
#include <string_view>

namespace fernwick::app {

/// Whether this installation of the launcher can replace itself with an update.
enum class InstallSupport { kSupported, kNotAnAppImage, kReadOnlyMount };

/// "supported", "notAnAppImage" or "readOnlyMount".
std::string_view install_support_text(InstallSupport support);

/// On Linux only an AppImage can update itself, and only when the file system it lies on is
/// writable: `appimage` is the value of APPIMAGE, `mountinfo` the text of
/// /proc/self/mountinfo.
InstallSupport install_support_for(std::optional<std::string_view> appimage,
                                   std::string_view mountinfo);

/// The answer for the running process.
InstallSupport updater_install_support_status();

}  // namespace fernwick::app
