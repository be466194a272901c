#pragma once

#include <string>
#include <string_view>

namespace fernwick::shell {

/// 256 bits from the operating system's CSPRNG as 64 lower-case hexadecimal digits. Throws
/// fernwick::Error when the generator cannot deliver.
std::string generate_secret();

/// Compares a presented credential with the secret in time that does not depend on where the
/// two first differ.
bool secret_matches(std::string_view presented, std::string_view secret);

}  // namespace fernwick::shell
