/*
 * Checks the awaited-temporaries finder against tables of small source snippets, each paired with
 * the findings it must give. A test builds its table and passes each case to expect_findings,
 * which runs the finder and compares the results in order, by line and by part of the reason. The
 * tables that expect findings are balanced by near misses that must give none, since a false
 * finding would refuse good code. Only the last test fills the set of coroutine aliases; the
 * others leave it empty.
 */
#include "awaited_temporaries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernwick::tools {
namespace {

// These are matched as parts of the reason, so a message may say more around a phrase but has to
// keep the phrase itself.
constexpr std::string_view kTemporary = "braced temporary";
constexpr std::string_view kInside = "co_await inside a braced initializer";
constexpr std::string_view kDefault = "braced default argument";
constexpr std::string_view kClosure = "lambda capturing by value";
constexpr std::string_view kConditional = "conditional expression";

// The view points at one of the constants above, which live for the whole program, so copying a
// case is harmless.
struct Expected {
  int line;
  std::string_view reason;
};

// Lines count from 1 at the start of the source text, with each \n in the literal starting a new
// one. An empty expected list means that the snippet must give no finding at all. The name appears
// only in failure messages.
struct Case {
  std::string_view name;
  std::string_view source;
  std::vector<Expected> expected;
};

std::string describe(const std::vector<AwaitedTemporary>& found) {
  std::string text;
  for (const auto& each : found) text += std::to_string(each.line) + ": " + each.reason + "\n";
  return text;
}

// Order matters: finding i is compared with expectation i, so two findings on the same line must
// also come in the listed order.
void expect_findings(const Case& c, const std::set<std::string, std::less<>>& aliases = {}) {
  const auto found = find_awaited_temporaries(c.source, aliases);
  // A fatal assertion leaves only this function. It keeps the loop below from indexing past the
  // shorter list, while the caller still goes on to its next case.
  ASSERT_EQ(found.size(), c.expected.size()) << c.name << "\n" << describe(found);
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].line, c.expected[i].line) << c.name << "\n" << describe(found);
    EXPECT_THAT(found[i].reason, ::testing::HasSubstr(c.expected[i].reason)) << c.name;
  }
}

TEST(AwaitedTemporaries, FindsBracedTemporariesOfAwaitingExpressions) {
  const std::vector<Case> cases{
      {"named type", "co_await fetch(Options{.url = u});", {{1, kTemporary}}},
      {"bare designated initializer", "co_await f({.url = u});", {{1, kTemporary}}},
      {"declaration", "auto x = co_await g(std::vector<int>{1});", {{1, kTemporary}}},
      {"template arguments", "co_await f(std::array<int, 2>{1, 2});", {{1, kTemporary}}},
      {"empty braces", "co_await slot.async_send(error_code{}, use_awaitable);", {{1, kTemporary}}},
      {"co_return of an await",
       "co_return co_await transaction({id, version, false});",
       {{1, kTemporary}}},
      {"argument on a later line", "co_await fetch(\n    url,\n    Options{});", {{3, kTemporary}}},
      {"temporary before the await",
       "const auto both = combine(Foo{}, co_await g());",
       {{1, kTemporary}}},
      {"ternary", "auto r = ok ? co_await a() : Fallback{};", {{1, kTemporary}, {1, kConditional}}},
      {"await deep in a call", "log(format(co_await name(), Style{}));", {{1, kTemporary}}},
      {"if condition", "if (auto x = co_await f(Key{1})) {\n  use(x);\n}", {{1, kTemporary}}},
      {"if constexpr condition", "if constexpr (co_await f(Key{1})) {\n}", {{1, kTemporary}}},
      {"range-for",
       "for (auto& item : co_await list(Filter{})) {\n  use(item);\n}",
       {{1, kTemporary}}},
      {"inside a lambda body",
       "spawn([&]() -> asio::awaitable<void> {\n  co_await f(Foo{});\n});",
       {{2, kTemporary}}},
      {"inside a nested lambda",
       "run([&] {\n  return go([&]() -> awaitable<void> {\n    co_await f(\n        {1});\n  });\n"
       "});",
       {{4, kTemporary}}},
      {"await inside a named initializer",
       "auto foo = Foo{co_await g()};",
       {{1, kTemporary}, {1, kInside}}},
      {"await inside a variable's braces",
       "Foo foo{1,\n        co_await g()};",
       {{1, kTemporary}, {2, kInside}}},
      {"await inside nested braces",
       "co_return Reply{{co_await a(), 1}};",
       {{1, kTemporary}, {1, kInside}}},
      {"after other statements",
       "int a = 0;\nif (a) {\n  b();\n} else {\n  c();\n}\nco_await f(Foo{});",
       {{7, kTemporary}}},
  };
  for (const auto& c : cases) expect_findings(c);
}

TEST(AwaitedTemporaries, LeavesAwaitsWithoutBracedTemporariesAlone) {
  const std::vector<Case> cases{
      {"named argument", "auto x = co_await f(options);", {}},
      {"temporary named before the await",
       "Options options{.url = u};\nco_await fetch(options);",
       {}},
      {"blocks after conditions",
       "if (auto x = co_await f()) {\n  Foo y{1};\n  use(Foo{});\n}\n"
       "while (co_await next()) {\n  Foo z{};\n}\n"
       "switch (co_await kind()) {\n  case 1: {\n    use(Foo{});\n  }\n}",
       {}},
      {"range-for body", "for (auto& x : co_await f()) {\n  use(Foo{x});\n}", {}},
      {"lambda bodies are functions of their own",
       "co_await run([&] { return Foo{}; });\n"
       "co_await run([this](int a) mutable { return Foo{a}; });\n"
       "co_await run([]<typename T>(T a) { return Foo{a}; });\n"
       "co_await run([&]() -> asio::awaitable<std::vector<int>> {\n"
       "  Foo f{};\n  co_return co_await g(f);\n});",
       {}},
      {"function body", "asio::awaitable<void> C::f() {\n  co_await g();\n}", {}},
      {"comments and literals",
       "co_await f(\"{ not a brace }\", '{');  // Foo{}\n"
       "/* co_await g(Foo{}); */\n"
       "co_await h(R\"x(co_await f(Foo{}))x\", u8\"{\");",
       {}},
      {"digit separator", "std::vector<int> v{1'000, 2};\nco_await f(v);", {}},
      {"do-while", "do {\n  co_await step();\n} while (more(Foo{}));", {}},
      {"local struct", "struct Local {\n  int a{0};\n};\nco_await f(x);", {}},
      {"preprocessor line", "#define WRAP(x) co_await f(Foo{x})\nco_await f(x);", {}},
      {"initializer without an await", "Reply r{1, {2}};\nuse(Foo{});", {}},
  };
  for (const auto& c : cases) expect_findings(c);
}

// A closure counts once however many copies it holds: source and ids in the first case give one
// finding. Captures by reference, this, and an init-capture written with & hold no copy and pass,
// whereas *this copies the object. The last case makes sure that square brackets of subscripts and
// attributes are not taken for capture lists.
TEST(AwaitedTemporaries, FindsClosuresThatHoldCopiesInAwaitingExpressions) {
  const std::vector<Case> cases{
      {"copies and init-captures",
       "co_return co_await run_import([&service, source, ids = std::move(args.ids)] {\n"
       "  return service.import_instances(source, ids);\n});",
       {{1, kClosure}}},
      {"copy of everything", "co_await run([=] { use(a); });", {{1, kClosure}}},
      {"copy of this object", "co_await run([*this] { use(); });", {{1, kClosure}}},
      {"references only",
       "co_await run_blocking(\"x\", [&] { use(a); });\n"
       "co_await run([&a, this, &options = args.options] { use(a, options); });",
       {}},
      {"named before the await",
       "auto task = run_import([source] { return source; });\nco_return co_await std::move(task);",
       {}},
      {"subscripts and attributes",
       "co_await f(items[i], table[key]);\n[[maybe_unused]] int x = 0;",
       {}},
  };
  for (const auto& c : cases) expect_findings(c);
}

// One conditional gives one finding even when both of its branches await. Number and character
// literals pass, whether the conditional is an argument of the awaited call or an operand within
// it.
TEST(AwaitedTemporaries, FindsConditionalsThatMayMakeTemporariesInAwaitingExpressions) {
  const std::vector<Case> cases{
      {"await in a branch",
       "auto ready = ok ? co_await ensure()\n"
       "                : std::expected<int, E>(std::unexpected(std::string(\"no\")));",
       {{1, kConditional}}},
      {"awaits in both branches",
       "items = fabric ? co_await fetch_fabric(url(), v)\n       : co_await fetch_quilt(url(), v);",
       {{1, kConditional}}},
      {"call in a branch of an awaited argument",
       "co_await f(ok ? name() : other());",
       {{1, kConditional}}},
      {"plain values",
       "auto raw = co_await take(socket, v4 ? 4 : 16);\n"
       "co_await send(client, text + (ok ? '\\x00' : '\\x01'));",
       {}},
  };
  for (const auto& c : cases) expect_findings(c);
}

// A conditional whose branches are not both lvalues of one type yields a new object; g++ 12
// destroys it twice when the expression awaits (a shared_ptr's count drops by two, a string is
// freed twice). Tokens tell no types, so only branches of plain literals pass.
TEST(AwaitedTemporaries, FindsConditionalsWhoseBranchesMayYieldAnObject) {
  const std::vector<Case> cases{
      {"member or nullptr", "co_await attach(ok ? session_ : nullptr);", {{1, kConditional}}},
      {"nullptr or member", "co_await attach(ok ? nullptr : self->session);", {{1, kConditional}}},
      {"name or string literal", "co_await rename(ok ? name : \"x\");", {{1, kConditional}}},
      {"names, perhaps of two types", "co_await attach(ok ? derived : base);", {{1, kConditional}}},
      {"literals of class type",
       "co_await rename(ok ? \"a\"s : \"b\"s);\nco_await wait(ok ? 10ms : 1s);",
       {{1, kConditional}, {2, kConditional}}},
      {"arithmetic on a name", "co_await rename(ok ? name + \"x\" : \"y\");", {{1, kConditional}}},
      {"result used before the await",
       "co_return *(ok ? token : nullptr) + co_await count();",
       {{1, kConditional}}},
      {"branch on a later line",
       "co_await attach(\n    id,\n    ok ? session_\n       : nullptr);",
       {{3, kConditional}}},
      {"scalar literals",
       "co_await wait(ok ? 0x1Fu : 2'000ull);\n"
       "co_await scale(ok ? -1.5f : (2e-3 * 4));\n"
       "co_await say(ok ? \"yes\" : u8\"no\");\n"
       "co_await attach(ok ? nullptr : nullptr, ok ? true : false);",
       {}},
      {"named before the await",
       "auto session = ok ? session_ : nullptr;\nco_await attach(session);",
       {}},
  };
  for (const auto& c : cases) expect_findings(c);
}

// None of these snippets awaits. A default argument is evaluated in the caller's full-expression
// whenever a call leaves it out, so the braces would end up in the caller's await; the declaration
// is the place to catch them. The braces of [] {} are a function body, and make is a variable
// whose type merely mentions a coroutine, so both pass.
TEST(AwaitedTemporaries, FindsBracedDefaultArgumentsOfCoroutines) {
  const std::vector<Case> cases{
      {"empty braces", "asio::awaitable<void> fetch(Options options = {});", {{1, kDefault}}},
      {"qualified definition",
       "boost::asio::awaitable<std::expected<int, E>> Client::get(\n    int a,\n"
       "    Options o = Options{.retries = 2}) {\n  co_return 1;\n}",
       {{3, kDefault}}},
      {"coroutine without one", "asio::awaitable<void> fetch(Options options);", {}},
      {"lambda default", "asio::awaitable<void> f(std::function<void()> done = [] {});", {}},
      {"plain function", "void f(Options o = {});", {}},
      {"function of coroutines", "std::function<asio::awaitable<void>(int)> make = {};", {}},
  };
  for (const auto& c : cases) expect_findings(c);
}

// An alias counts only when it names the awaitable itself. Callback names a std::function that
// returns one, so a function declared with it is not a coroutine.
TEST(AwaitedTemporaries, KnowsCoroutinesDeclaredThroughAnAlias) {
  const auto aliases = coroutine_type_aliases(
      "using InstallResult = boost::asio::awaitable<std::expected<void, E>>;\n"
      "using Callback = std::function<boost::asio::awaitable<void>()>;");
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ(aliases, (std::set<std::string, std::less<>>{"InstallResult"}));
  // The snippet does not declare InstallResult, so only the set passed in can mark install as a
  // coroutine.
  expect_findings({"alias", "InstallResult install(Request r = {});", {{1, kDefault}}}, aliases);
  expect_findings({"other alias", "Callback make(Request r = {});", {}}, aliases);
}

}  // namespace
}  // namespace fernwick::tools
