/*
 * Builds the FakeResponse values that tell a fake server how to answer, and looks up headers
 * without regard to case. The static functions return a complete response by value; the setters
 * change it in place and return a reference to it, so calls can be chained. Nothing is sent here:
 * the setters store flags, sizes and pauses that the response writer acts on later.
 */
#include "support/fake_response.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <boost/algorithm/string/predicate.hpp>

namespace fernwick::test {

std::optional<std::string> find_header(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (boost::algorithm::iequals(key, name)) return value;
  }
  return std::nullopt;
}

FakeResponse FakeResponse::text(unsigned status, std::string body) {
  FakeResponse response;
  response.status = status;
  response.body = std::move(body);
  response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
  return response;
}

FakeResponse FakeResponse::json(std::string body, unsigned status) {
  FakeResponse response;
  response.status = status;
  response.body = std::move(body);
  response.headers.emplace_back("Content-Type", "application/json");
  return response;
}

FakeResponse FakeResponse::file(const std::filesystem::path& path, unsigned status) {
  std::ifstream in(path, std::ios::binary);
  // Throws at setup, so a missing fixture fails the test instead of being served as an empty body.
  if (!in) throw std::runtime_error("fixture file not readable: " + path.string());
  std::ostringstream content;
  content << in.rdbuf();
  FakeResponse response;
  response.status = status;
  response.body = std::move(content).str();
  response.headers.emplace_back("Content-Type", "application/octet-stream");
  return response;
}

FakeResponse FakeResponse::status_only(unsigned status) {
  FakeResponse response;
  response.status = status;
  return response;
}

FakeResponse FakeResponse::drop() {
  FakeResponse response;
  response.drop_before_head = true;
  return response;
}

FakeResponse FakeResponse::endless_body(std::string piece) {
  FakeResponse response = text(200, std::move(piece));
  // The writer sends the whole piece as one chunk on each pass; having a chunk size is what
  // selects chunked framing.
  response.chunk_size = response.body.size() + 1;
  response.endless = true;
  response.ranges = false;
  return response;
}

FakeResponse& FakeResponse::with_header(std::string name, std::string value) {
  // Replaces the first match and keeps its spelling, so text() followed by
  // with_header("content-type", "a/b") still has one Content-Type header.
  for (auto& [key, existing] : headers) {
    if (boost::algorithm::iequals(key, name)) {
      existing = std::move(value);
      return *this;
    }
  }
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

FakeResponse& FakeResponse::with_reason(std::string text) {
  reason = std::move(text);
  return *this;
}

FakeResponse& FakeResponse::after(std::chrono::milliseconds wait) {
  delay = wait;
  return *this;
}

FakeResponse& FakeResponse::cut_after(std::size_t body_bytes) {
  cut_at = body_bytes;
  return *this;
}

FakeResponse& FakeResponse::stall_after(std::size_t body_bytes, std::chrono::milliseconds wait) {
  // Appended without sorting; the writer walks the list once, so calls must come in increasing
  // byte counts.
  stalls.push_back({body_bytes, wait});
  return *this;
}

FakeResponse& FakeResponse::chunked(std::size_t piece) {
  // A piece of 0 would never move the writer's position forward, so it becomes 1.
  chunk_size = piece == 0 ? 1 : piece;
  return *this;
}

FakeResponse& FakeResponse::without_ranges() {
  ranges = false;
  return *this;
}

FakeResponse& FakeResponse::closing() {
  close = true;
  return *this;
}

FakeResponse& FakeResponse::repeating_forever() {
  endless = true;
  return *this;
}

}  // namespace fernwick::test
