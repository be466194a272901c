#pragma once

#include <string_view>

#include <spdlog/common.h>

namespace fernwick::log {

/// Appends a record's message so that it stays on its one line and cannot steer a terminal:
/// every control character (U+0000 to U+001F, U+007F, U+0080 to U+009F) is written as an escape,
/// line feed, carriage return and tab by letter ("\n", "\r", "\t"), NUL as "\0", the others as
/// "\u{1b}". Names of files and folders and services' answers reach records as they came.
void append_one_line(spdlog::memory_buf_t& dest, std::string_view message);

}  // namespace fernwick::log
