#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace fernwick::game::java {

/// The processor an ELF executable is built for, from the machine field of its header: "x86",
/// "x86_64" or "aarch64". Fails with a text when the file cannot be read, is not ELF, or is
/// built for another processor. Blocking.
std::expected<std::string, std::string> read_elf_architecture(const std::filesystem::path& path);

}  // namespace fernwick::game::java
