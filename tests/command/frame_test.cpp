/*
 * Runs whole commands from payload to answer and compares the answer text. Each argument struct
 * has a Record that maps its members to payload keys; the frame fills the struct in field order,
 * calls the body and turns its result into JSON, raw bytes or an error. run() drives one call
 * through a dispatcher and an io_context. Bodies are plain functions, so what they receive is seen
 * through their result or through the globals seen and window_seen.
 */
#include "command/frame.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "command/dispatcher.h"
#include "serde/json.h"
#include "serde/ordered_value.h"
#include "serde/record.h"

namespace fernwick::command {
namespace {

struct ToggleArgs {
  std::string id;
  std::string file_name;
  // Optional, so both a missing key and an explicit null leave it empty instead of failing the
  // call.
  std::optional<std::uint32_t> page_size;
};

// CallingWindow is filled from the call itself, not from the payload, even if the payload has a
// key of that name.
struct WindowArgs {
  CallingWindow window;
};

// The window stands in front of id to show that an injected member does not shift which key an
// error names.
struct WindowThenId {
  CallingWindow window;
  std::string id;
};

struct Entry {
  std::string name;
  std::uint64_t at_ms = 0;
};

// OrderedValue keeps the key order of the payload and Value sorts it, so one call shows both side
// by side.
struct PassedOn {
  serde::OrderedValue post;
  serde::Value query;
  std::optional<serde::OrderedValue> extra;
};

}  // namespace
}  // namespace fernwick::command

// The specializations stand outside the unnamed namespace because Record belongs to
// fernwick::serde, and they come before the commands that need them.
template <>
struct fernwick::serde::Record<fernwick::command::PassedOn> {
  static constexpr std::string_view name = "PassedOn";
  static constexpr auto fields = std::tuple{field("post", &fernwick::command::PassedOn::post),
                                            field("query", &fernwick::command::PassedOn::query),
                                            field("extra", &fernwick::command::PassedOn::extra)};
};

template <>
struct fernwick::serde::Record<fernwick::command::ToggleArgs> {
  static constexpr std::string_view name = "ToggleArgs";
  // The order of the fields decides which failure is reported: with {} both id and fileName are
  // missing, and the answer names id. The payload uses camel case, so file_name is read from
  // fileName.
  static constexpr auto fields =
      std::tuple{field("id", &fernwick::command::ToggleArgs::id),
                 field("fileName", &fernwick::command::ToggleArgs::file_name),
                 field("pageSize", &fernwick::command::ToggleArgs::page_size)};
};

template <>
struct fernwick::serde::Record<fernwick::command::WindowArgs> {
  static constexpr std::string_view name = "WindowArgs";
  static constexpr auto fields =
      std::tuple{field("window", &fernwick::command::WindowArgs::window)};
};

template <>
struct fernwick::serde::Record<fernwick::command::WindowThenId> {
  static constexpr std::string_view name = "WindowThenId";
  static constexpr auto fields =
      std::tuple{field("window", &fernwick::command::WindowThenId::window),
                 field("id", &fernwick::command::WindowThenId::id)};
};

template <>
struct fernwick::serde::Record<fernwick::command::Entry> {
  static constexpr std::string_view name = "Entry";
  // The string is the key as written, so at_ms stays in snake case in the answer.
  static constexpr auto fields = std::tuple{field("name", &fernwick::command::Entry::name),
                                            field("at_ms", &fernwick::command::Entry::at_ms)};
};

namespace fernwick::command {
namespace {

namespace asio = boost::asio;

// Holds the arguments of each call that reached toggle. It lasts from test to test, so a test
// clears it before it counts.
std::vector<ToggleArgs> seen;

asio::awaitable<std::vector<Entry>> toggle(ToggleArgs args) {
  seen.push_back(args);
  // A missing page size turns into at_ms 0, which makes it visible in the answer.
  co_return std::vector<Entry>{{args.id, args.page_size.value_or(0)}};
}

asio::awaitable<void> failing(ToggleArgs) {
  throw Error("Failed to toggle mod: permission denied");
  // Not reached, but the keyword makes this function a coroutine. The exception is then thrown
  // when the task is awaited and not when the function is called.
  co_return;
}

// The explicit length of 5 keeps the NUL at the end, which a string built from the bare literal
// would lose.
asio::awaitable<RawBytes> picture() { co_return RawBytes{std::string("\x89PNG\0", 5)}; }

std::string window_seen;
std::string direct_window(WindowArgs args) {
  window_seen = args.window.label;
  return "done";
}

std::optional<std::string> nothing() { return std::nullopt; }

asio::awaitable<std::string> window_and_id(WindowThenId args) {
  co_return args.window.label + args.id;
}

asio::awaitable<std::string> passed_on(PassedOn args) {
  // The result is itself a string, so the JSON inside it comes out with escaped quotes.
  co_return serde::to_json(args.post) + " " + serde::to_json(args.query) + " " +
      (args.extra ? serde::to_json(*args.extra) : "absent");
}

// Runs one call through a dispatcher and the io_context, returning its answer.
Answer run(const Command& command, Payload payload) {
  asio::io_context io;
  const Dispatcher dispatcher(io.get_executor(), {command});
  // The third member is the label of the calling window, which injected arguments receive.
  Call call{std::string(command.name), std::move(payload), "Fernwick"};
  std::optional<Answer> answer;
  // The answer is moved into a local that outlives io.run(), because a task answers only there.
  Resolver resolver([&](Answer a) { answer = std::move(a); });
  EXPECT_TRUE(dispatcher.invoke(call, resolver));
  // Runs a task to its end. After a direct command there is no work left and it returns at once.
  io.run();
  // A command that never answers shows up as an error text instead of an access to an empty
  // optional.
  return answer.value_or(Answer::error("no answer"));
}

TEST(CommandFrame, ArgumentFailuresAnswerTheWrappedTextAndSkipTheBody) {
  const Command command = task_command("toggle_mod", &toggle);
  struct Case {
    Payload payload;
    std::string text;
  };
  const std::string prefix = "invalid args `";
  // Keys are case sensitive, so "ID" does not supply id. An array has no keys and reads like an
  // empty object, whereas a bytes payload gets a message of its own.
  const Case cases[] = {
      {Payload::json(R"({"fileName":"a.jar"})"),
       "invalid args `id` for command `toggle_mod`: command toggle_mod missing required key id"},
      {Payload::json(R"({"ID":"x","fileName":"a.jar"})"),
       "invalid args `id` for command `toggle_mod`: command toggle_mod missing required key id"},
      {Payload::json("{}"),
       "invalid args `id` for command `toggle_mod`: command toggle_mod missing required key id"},
      {Payload::json("[1]"),
       "invalid args `id` for command `toggle_mod`: command toggle_mod missing required key id"},
      {Payload::json(R"({"id":"x"})"),
       "invalid args `fileName` for command `toggle_mod`: command toggle_mod missing required key "
       "fileName"},
      {Payload::json(R"({"id":null,"fileName":"a"})"),
       "invalid args `id` for command `toggle_mod`: invalid type: null, expected a string"},
      {Payload::json(R"({"id":"x","fileName":"a","pageSize":-1})"),
       "invalid args `pageSize` for command `toggle_mod`: invalid value: integer `-1`, expected "
       "u32"},
      {Payload::bytes("\x01\x02"),
       "invalid args `id` for command `toggle_mod`: command toggle_mod expected a value for key id "
       "but the IPC call used a bytes payload"},
  };
  seen.clear();
  for (const auto& c : cases) {
    const Answer answer = run(command, c.payload);
    EXPECT_EQ(answer.kind, Answer::Kind::kError) << c.payload.data;
    EXPECT_EQ(answer.body, c.text) << c.payload.data;
  }
  // None of the failed calls may have reached the body.
  EXPECT_TRUE(seen.empty());
  // Malformed JSON is reported at the first key that is read. Only the start of the text is
  // compared.
  const Answer broken = run(command, Payload::json("{"));
  EXPECT_TRUE(broken.body.starts_with("invalid args `id` for command `toggle_mod`: "))
      << broken.body;
}

TEST(CommandFrame, ReadsArgumentsIgnoresUnknownMembersAndWritesTheValue) {
  const Command command = task_command("toggle_mod", &toggle);
  seen.clear();
  // The key "extra" has no field in ToggleArgs and is ignored, not refused.
  Answer answer =
      run(command, Payload::json(R"({"id":"a","fileName":"b","extra":[1],"pageSize":7})"));
  EXPECT_EQ(answer.kind, Answer::Kind::kJson);
  EXPECT_EQ(answer.body, R"([{"name":"a","at_ms":7}])");
  answer = run(command, Payload::json(R"({"id":"a","fileName":"b","pageSize":null})"));
  EXPECT_EQ(answer.body, R"([{"name":"a","at_ms":0}])");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].file_name, "b");
  EXPECT_FALSE(seen[1].page_size.has_value());
}

// An object passed on to a service keeps the page's key order at every depth (a repeated key:
// its first place, its last value); other objects are read with their keys sorted.
TEST(CommandFrame, ArgumentsPassedOnKeepThePagesKeyOrder) {
  const Command command = task_command("social_create_post", &passed_on);
  struct Case {
    std::string payload;
    std::string seen;
  };
  // In the first case post keeps z before a, while query comes out as a, z. In the second, k
  // appears twice with 1 and then 3, so it stays in front of c but holds 3.
  const std::vector<Case> cases = {
      {R"({"post":{"z":1,"a":{"y":[{"b":1,"a":2}],"x":null}},"query":{"z":1,"a":2}})",
       R"("{\"z\":1,\"a\":{\"y\":[{\"b\":1,\"a\":2}],\"x\":null}} {\"a\":2,\"z\":1} absent")"},
      {R"({"extra":{"k":1,"c":2,"k":3},"post":[3,1],"query":null})",
       R"("[3,1] null {\"k\":3,\"c\":2}")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    const Answer answer = run(command, Payload::json(c.payload));
    EXPECT_EQ(answer.kind, Answer::Kind::kJson);
    EXPECT_EQ(answer.body, c.seen);
  }
}

TEST(CommandFrame, BodyFailuresRawBytesAndEmptyResults) {
  Answer answer =
      run(task_command("delete_mod", &failing), Payload::json(R"({"id":"a","fileName":"b"})"));
  EXPECT_EQ(answer.kind, Answer::Kind::kError);
  // The text of the thrown Error becomes the answer unchanged.
  EXPECT_EQ(answer.body, "Failed to toggle mod: permission denied");

  // picture takes no arguments, so a bytes payload is never read and cannot fail the call.
  answer = run(task_command("read_skin_file", &picture), Payload::bytes("anything"));
  EXPECT_EQ(answer.kind, Answer::Kind::kBytes);
  EXPECT_EQ(answer.body, std::string("\x89PNG\0", 5));

  answer = run(direct_command("take_pending_deep_link", &nothing), Payload::bytes("\xff"));
  EXPECT_EQ(answer.kind, Answer::Kind::kJson);
  // An empty optional is a successful answer with the JSON value null, not an error.
  EXPECT_EQ(answer.body, "null");
}

TEST(CommandFrame, InjectedArgumentsComeFromTheCall) {
  // The payload tries to set the window itself; the label from the call has to win.
  const Answer answer =
      run(direct_command("open_devtools", &direct_window), Payload::json(R"({"window":"evil"})"));
  EXPECT_EQ(answer.body, R"("done")");
  EXPECT_EQ(window_seen, "Fernwick");
}

// The injected window cannot fail, so an unreadable payload is reported at the first key that
// is read from it.
TEST(CommandFrame, InjectedArgumentsComeBeforeThePayloadKeys) {
  const Command command = task_command("show_mod_file", &window_and_id);
  // The id is a string, so "-7" is appended to the label as it stands.
  EXPECT_EQ(run(command, Payload::json(R"({"id":"-7","window":"x"})")).body, R"("Fernwick-7")");
  const Answer missing = run(command, Payload::json("{}"));
  EXPECT_EQ(missing.body,
            "invalid args `id` for command `show_mod_file`: command show_mod_file missing "
            "required key id");
  const Answer unreadable = run(command, Payload::json("{"));
  EXPECT_EQ(unreadable.kind, Answer::Kind::kError);
  EXPECT_TRUE(unreadable.body.starts_with("invalid args `id` for command `show_mod_file`: "))
      << unreadable.body;
}

}  // namespace
}  // namespace fernwick::command
