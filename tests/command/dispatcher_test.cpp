/*
 * Sends calls through a dispatcher and watches when and how often the resolver's callback fires. A
 * direct command answers inside invoke, while a task waits until the io_context runs. The
 * constructor rejects a bad command table with an Error, and a Resolver gives exactly one answer,
 * even if it is dropped or overwritten.
 */
#include "command/dispatcher.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>

#include "command/command_names.h"
#include "command/frame.h"
#include "core/error.h"

namespace fernwick::command {
namespace {

namespace asio = boost::asio;

std::string direct_answer() { return "direct"; }
asio::awaitable<std::string> task_answer() { co_return "task"; }

TEST(Dispatcher, MatchesWholeNamesOnlyAndRunsDirectCommandsBeforeReturning) {
  asio::io_context io;
  const Dispatcher dispatcher(io.get_executor(), {direct_command("get_build_time", &direct_answer),
                                                  task_command("social_follow", &task_answer),
                                                  task_command("social_followers", &task_answer),
                                                  task_command("get_installation", &task_answer)});
  for (const std::string name :
       {"Get_build_time", " get_build_time", "get_build_time ", "", "social_followe",
        "social_followersx", "get_installation_mods", "cancel_download"}) {
    // A refused call keeps its name and a pending resolver, so the caller can still answer it.
    Call call{name, Payload::json("{}")};
    // Declared before the resolver because a pending resolver answers when it is destroyed; the
    // callback then still has a live variable to write to.
    std::optional<Answer> unexpected;
    Resolver resolver([&](Answer a) { unexpected = std::move(a); });
    EXPECT_FALSE(dispatcher.invoke(call, resolver)) << name;
    EXPECT_EQ(call.name, name);
    EXPECT_TRUE(resolver.pending());
    EXPECT_FALSE(unexpected.has_value());
  }

  std::optional<Answer> answer;
  Call direct{"get_build_time", Payload::json("{}")};
  Resolver resolver([&](Answer a) { answer = std::move(a); });
  EXPECT_TRUE(dispatcher.invoke(direct, resolver));
  // No io.run() has happened yet, so the answer can only have come from inside invoke.
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->body, R"("direct")");

  std::vector<std::string> answers;
  for (const std::string name : {"social_follow", "social_followers"}) {
    Call call{name, Payload::json("{}")};
    // This resolver goes out of scope on each turn without an answer, so invoke must have taken
    // over the duty to answer.
    Resolver task_resolver([&](Answer a) { answers.push_back(a.body); });
    EXPECT_TRUE(dispatcher.invoke(call, task_resolver));
  }
  EXPECT_TRUE(answers.empty());
  // Runs both tasks; their answers arrive in the order of the calls.
  io.run();
  EXPECT_EQ(answers, (std::vector<std::string>{R"("task")", R"("task")"}));
}

TEST(Dispatcher, RefusesNamesOutsideTheVocabularyDuplicatesAndWrongKinds) {
  asio::io_context io;
  const auto build = [&](std::vector<Command> commands) {
    return Dispatcher(io.get_executor(), std::move(commands));
  };
  EXPECT_THROW(build({task_command("make_coffee", &task_answer)}), Error);
  EXPECT_THROW(
      build({task_command("get_news", &task_answer), task_command("get_news", &task_answer)}),
      Error);
  // The kind has to fit the name: get_build_info is refused as a task, and get_news as a direct
  // command.
  EXPECT_THROW(build({task_command("get_build_info", &task_answer)}), Error);
  EXPECT_THROW(build({direct_command("get_news", &direct_answer)}), Error);
  EXPECT_NO_THROW(build({}));
}

TEST(Resolver, AnswersOnceAndADroppedResolverStillAnswers) {
  std::vector<std::string> answers;
  {
    Resolver resolver([&](Answer a) { answers.push_back(a.body); });
    resolver.resolve(Answer::json("1"));
    // The first answer wins, so "2" is dropped.
    resolver.resolve(Answer::json("2"));
  }
  {
    Resolver dropped([&](Answer a) { answers.push_back(a.body); });
  }
  Resolver replaced([&](Answer a) { answers.push_back("replaced: " + a.body); });
  // Assigning over a pending resolver answers its old callback first. The new callback then gets
  // "3", which gives the order expected below.
  replaced = Resolver([&](Answer a) { answers.push_back(a.body); });
  replaced.resolve(Answer::json("3"));
  EXPECT_EQ(answers,
            (std::vector<std::string>{"1", "The command ended without an answer",
                                      "replaced: The command ended without an answer", "3"}));
}

}  // namespace
}  // namespace fernwick::command
