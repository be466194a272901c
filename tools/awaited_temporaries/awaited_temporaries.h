#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fernwick::tools {

// g++ 12 destroys some temporaries twice when the full-expression that makes them also suspends
// in co_await: those of a braced initializer (a co_await inside one too), closures holding
// copies, and the object a conditional yields or makes in a branch. This finds every such
// expression in one source file, by its tokens, so that the build can refuse it.
struct AwaitedTemporary {
  int line;
  std::string reason;
  friend bool operator==(const AwaitedTemporary&, const AwaitedTemporary&) = default;
};

// Names that stand for boost::asio::awaitable<...> (type aliases), gathered from every file,
// so that a coroutine declared with one is known as a coroutine too.
std::set<std::string, std::less<>> coroutine_type_aliases(std::string_view source);

std::vector<AwaitedTemporary> find_awaited_temporaries(
    std::string_view source, const std::set<std::string, std::less<>>& coroutine_aliases = {});

}  // namespace fernwick::tools
