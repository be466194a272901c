#include "game/process/line_splitter.h"

#include <algorithm>

#include "util/text/utf8.h"

namespace fernwick::game::process {

void LineSplitter::feed(std::string_view bytes, const Sink& sink) {
  while (!bytes.empty()) {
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
    if (pending_.size() == max_line_) emit(sink);
  }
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
