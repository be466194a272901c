/*
 * Carries JSON values as text and paths as JSON strings. From text, a RawJson takes the exact
 * slice the reader skipped; from a Value, it is written out anew.
 */
#include "serde/raw_json.h"

#include "util/text/utf8.h"

namespace fernwick::serde {

void Codec<RawJson>::write(Writer& w, const RawJson& v) {
  if (v.text.empty()) {
    w.null();
  } else {
    w.raw(v.text);
  }
}

void Codec<RawJson>::read(Reader& r, RawJson& out) {
  r.peek_ws();
  // Taken after the whitespace is passed, so the slice starts at the value itself.
  const char* start = r.cursor();
  r.skip_value();
  out.text.assign(start, r.cursor());
}

void Codec<RawJson>::read(const Value& v, RawJson& out) {
  out.text.clear();
  Writer w(out.text);
  detail::write_value(w, v);
}

void Codec<std::filesystem::path>::write(Writer& w, const std::filesystem::path& v) {
  const std::string& text = v.native();
  if (!util::text::is_valid_utf8(text)) throw Error("path contains invalid UTF-8 characters");
  w.string(text);
}

void Codec<std::filesystem::path>::read(Reader& r, std::filesystem::path& out) {
  const int c = r.peek_ws();
  // invalid_type describes the next value, and at the end of input there is none, so this case
  // comes first.
  if (c == Reader::kEof) r.fail_peek("EOF while parsing a value");
  if (c != '"') r.invalid_type("path string");
  out = std::filesystem::path(std::string(r.read_string()));
}

void Codec<std::filesystem::path>::read(const Value& v, std::filesystem::path& out) {
  if (!v.is_string()) throw Error(msg::invalid_type(v.describe(), "path string"));
  out = std::filesystem::path(v.as_string());
}

}  // namespace fernwick::serde
