/*
 * Helpers for describing requests and reading answers: header lookup, method classification, size
 * texts and a chainable builder that appends multipart parts in call order.
 */
#include "net/http/transfer.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "util/text/utf8.h"

namespace fernwick::net::http {

// The first match wins when a header is repeated. The view points into the list, so it must not
// outlive it.
std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (util::text::equals_ascii_ci(key, name)) return value;
  }
  return std::nullopt;
}

bool is_idempotent_method(std::string_view method) {
  static constexpr std::array<std::string_view, 6> kIdempotent{"GET",   "HEAD", "OPTIONS",
                                                               "TRACE", "PUT",  "DELETE"};
  // Compared by exact case: "get" counts as not idempotent.
  return std::ranges::find(kIdempotent, method) != kIdempotent.end();
}

std::string byte_size_text(std::uint64_t bytes) {
  // Only whole multiples get a larger unit, so nothing is rounded: 1572864 gives "1536 KiB", 1000
  // stays "1000 bytes", and zero, divisible by everything, is kept out to read "0 bytes".
  if (bytes != 0 && bytes % (1u << 20) == 0) return fmt::format("{} MiB", bytes >> 20);
  if (bytes != 0 && bytes % (1u << 10) == 0) return fmt::format("{} KiB", bytes >> 10);
  return fmt::format("{} bytes", bytes);
}

MultipartForm& MultipartForm::text(std::string name, std::string value) {
  parts.push_back({.name = std::move(name), .data = std::move(value)});
  return *this;
}

MultipartForm& MultipartForm::bytes(std::string name, std::string data, std::string filename,
                                    std::string content_type) {
  parts.push_back({.name = std::move(name),
                   .data = std::move(data),
                   .filename = std::move(filename),
                   .content_type = std::move(content_type)});
  return *this;
}

MultipartForm& MultipartForm::file(std::string name, std::filesystem::path path,
                                   std::optional<std::string> filename,
                                   std::optional<std::string> content_type) {
  // Must come before the path is moved away below. An explicitly empty name is kept; only an
  // absent one is derived, "/tmp/a.png" giving "a.png".
  if (!filename) filename = path.filename().string();
  parts.push_back({.name = std::move(name),
                   .file = std::move(path),
                   .filename = std::move(filename),
                   .content_type = std::move(content_type)});
  return *this;
}

}  // namespace fernwick::net::http
