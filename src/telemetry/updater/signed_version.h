#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace fernwick::telemetry::updater {

/// The version a verified signature's trusted comment names: its `version:` field among the
/// fields separated by blanks or tabs ("timestamp:1766000000\tfile:Fernwick.AppImage\t
/// version:2.1.0"). Fails when the comment names no version or two different ones.
std::expected<std::string, std::string> signed_version(std::string_view trusted_comment);

/// Checks that the signed version is the offered one and newer than the running one, so that
/// a genuine older build cannot be offered as an update. Fails with the reason.
std::expected<void, std::string> check_signed_version(std::string_view trusted_comment,
                                                      std::string_view offered,
                                                      std::string_view running);

}  // namespace fernwick::telemetry::updater
