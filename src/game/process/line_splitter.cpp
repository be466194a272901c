/*
 * Collects bytes that arrive in arbitrary chunks in pending_ until they form a line or reach the
 * limit. feed() fills pending_ and passes a full one to cut(), and the owner calls finish() after
 * the last chunk to flush the rest. Sinks run inside these calls.
 */
#include "game/process/line_splitter.h"

#include <algorithm>

#include "util/text/utf8.h"

namespace fernwick::game::process {

void LineSplitter::feed(std::string_view bytes, const Sink& sink) {
  while (!bytes.empty()) {
    // Stays above zero on each pass, because cut() leaves pending_ shorter than the limit.
    const auto room = max_line_ - pending_.size();
    const auto newline = bytes.substr(0, room).find('\n');
    if (newline != std::string_view::npos) {
      pending_.append(bytes.substr(0, newline));
      bytes.remove_prefix(newline + 1);
      emit(sink);
      continue;
    }
    const auto take = std::min(room, bytes.size());
    pending_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (pending_.size() == max_line_) cut(sink);
  }
}

void LineSplitter::cut(const Sink& sink) {
  // A character that the limit cuts in two goes whole into the next piece.
  const std::size_t unfinished = util::text::unfinished_utf8_tail(pending_);
  // A tail as long as the whole piece is emitted as it is: keeping it would leave pending_ full.
  if (unfinished == 0 || unfinished == pending_.size()) {
    emit(sink);
    return;
  }
  std::string rest = pending_.substr(pending_.size() - unfinished);
  pending_.resize(pending_.size() - unfinished);
  emit(sink);
  pending_ = std::move(rest);
}

void LineSplitter::finish(const Sink& sink) {
  if (!pending_.empty()) emit(sink);
}

void LineSplitter::emit(const Sink& sink) {
  std::string_view line = pending_;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  sink(util::text::utf8_lossy(line));
  pending_.clear();
}

}  // namespace fernwick::game::process
