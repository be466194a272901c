/*
 * Drives the launcher's plugin operations the way a page does: a named call with a JSON payload
 * goes through the plugin host, and the answer's kind and body are compared. A recording shell
 * stands in for the windows, clipboard and file dialog, and closures over the fixture stand in for
 * start links, restart and the browser. Everything answers at once on the calling thread, so a
 * test can look at the recorded effects as soon as a call returns.
 */
#include "shell/plugins/launcher_plugins.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "shell/context/app_context.h"
#include "shell/page_file_map.h"
#include "shell/plugins/native_shell.h"

namespace fernwick::shell::plugins {
namespace {

// Records what the plugins ask of the windows and answers at once.
class RecordingShell final : public NativeShell {
 public:
  void window_operation(std::string label, WindowOperation operation, Done done) override {
    operations.emplace_back(std::move(label), operation);
    // Only the question about the window's state has a value to give; the other operations are
    // commands and answer null.
    done(operation == WindowOperation::kIsMaximized ? command::Answer::json("true")
                                                    : command::Answer::null());
  }
  void read_clipboard(Done done) override { done(command::Answer::json("\"copied\"")); }
  void write_clipboard(std::string text, Done done) override {
    written = std::move(text);
    done(command::Answer::null());
  }
  void open_file_dialog(std::string label, OpenDialogOptions options, Done done) override {
    dialog_label = std::move(label);
    // Keeps the options as parsed from the payload; the null answer is what a page gets when the
    // dialog yields no choice here.
    dialog = std::move(options);
    done(command::Answer::null());
  }

  std::vector<std::pair<std::string, WindowOperation>> operations;
  std::optional<std::string> written;
  std::string dialog_label;
  std::optional<OpenDialogOptions> dialog;
};

// Wires a plugin host to recording fakes. The closures capture the fixture itself, so a test may
// change links_ after construction and the next call sees it.
class LauncherPlugins : public ::testing::Test {
 protected:
  // context_ is built from pages_, which therefore has to be declared before it. The services are
  // filled in completely before launcher_operations receives them.
  LauncherPlugins() : context_(context::build_app_context(pages_)) {
    services_.native = &shell_;
    services_.context = &context_;
    services_.start_links = [this] { return links_; };
    // Counting in place of restarting keeps the test process alive.
    services_.restart = [this] { ++restarts_; };
    services_.open_url = [this](const std::string& url, auto answered) {
      opened_.push_back(url);
      // An empty optional means the browser took the address; a text is the reason it did not, and
      // ends up in the page's error. Addresses ending in /no-browser choose the failing branch.
      answered(url.ends_with("/no-browser") ? std::optional<std::string>("xdg-open exited with code 3")
                                            : std::nullopt);
    };
    host_ = PluginHost(launcher_operations(services_));
  }

  // The page's answer to a call, or nothing when the shell has no such operation.
  std::optional<command::Answer> call(const std::string& name, std::string payload = "{}",
                                      const std::string& window = "Fernwick") {
    command::Call call{name, command::Payload::json(std::move(payload)), window};
    std::optional<command::Answer> answer;
    // The resolver writes into a local by reference, so the answer has to arrive before this
    // function returns; the fakes guarantee that by answering inside the call.
    command::Resolver resolver([&](command::Answer a) { answer = std::move(a); });
    // A false result means that no operation has this name, which is different from an operation
    // that answers with an error.
    if (!host_.invoke(call, resolver)) return std::nullopt;
    return answer;
  }

  PageFileMap pages_{{}, {}};
  context::AppContext context_;
  RecordingShell shell_;
  PluginServices services_;
  PluginHost host_;
  std::vector<std::string> links_;
  std::vector<std::string> opened_;
  int restarts_ = 0;
};

TEST_F(LauncherPlugins, TitleBarOperationsActOnTheCallingWindow) {
  EXPECT_EQ(call("plugin:window|minimize")->body, "null");
  EXPECT_EQ(call("plugin:window|is_maximized", "{}", "console")->body, "true");
  EXPECT_EQ(call("plugin:window|internal_toggle_maximize")->body, "null");
  EXPECT_EQ(call("plugin:window|close", "{}", "console")->body, "null");
  using Op = WindowOperation;
  // The label recorded is the window the call came from, not a fixed main window: the calls made
  // as console appear under console, in the order they were made.
  const std::vector<std::pair<std::string, Op>> expected = {{"Fernwick", Op::kMinimize},
                                                            {"console", Op::kIsMaximized},
                                                            {"Fernwick", Op::kToggleMaximize},
                                                            {"console", Op::kClose}};
  EXPECT_EQ(shell_.operations, expected);
}

TEST_F(LauncherPlugins, GrantedNamesWithoutABodyAndUnknownNamesAreNotFound) {
  // The last name differs from a real operation by its trailing space alone, so names have to
  // match exactly.
  for (const char* name : {"plugin:window|set_title", "plugin:fs|read_file", "plugin:menu|new",
                           "plugin:process|exit", "plugin:window|close "}) {
    EXPECT_FALSE(call(name)) << name;
  }
}

TEST_F(LauncherPlugins, ClipboardDialogAndApplicationAnswer) {
  EXPECT_EQ(call("plugin:clipboard-manager|read_text")->body, "\"copied\"");
  EXPECT_EQ(call("plugin:clipboard-manager|write_text", R"({"text":"invite-code"})")->body,
            "null");
  EXPECT_EQ(shell_.written, "invite-code");
  const auto missing = call("plugin:clipboard-manager|write_text", "{}");
  EXPECT_EQ(missing->kind, command::Answer::Kind::kError);
  // The position is where the object ended without the field: in {} the closing brace is column 2.
  EXPECT_EQ(missing->body, "missing field `text` at line 1 column 2");

  call("plugin:dialog|open",
       R"({"multiple":true,"filters":[{"name":"Mods","extensions":["jar"]}]})", "console");
  ASSERT_TRUE(shell_.dialog);
  EXPECT_EQ(shell_.dialog_label, "console");
  EXPECT_TRUE(shell_.dialog->multiple);
  ASSERT_EQ(shell_.dialog->filters.size(), 1u);
  EXPECT_EQ(shell_.dialog->filters[0].extensions, std::vector<std::string>{"jar"});

  EXPECT_EQ(call("plugin:app|name")->body, "\"Fernwick\"");
  EXPECT_EQ(call("plugin:app|version")->body, "\"2.0.7\"");
  // Each listen has to give an answer of its own, so two calls in a row may not agree.
  EXPECT_NE(call("plugin:event|listen")->body, call("plugin:event|listen")->body);
  EXPECT_EQ(call("plugin:event|unlisten")->body, "null");
}

TEST_F(LauncherPlugins, DeepLinkGetCurrentAnswersTheStartLinksOrNull) {
  EXPECT_EQ(call("plugin:deep-link|get_current")->body, "null");
  // Set after the host was built: the operation asks for the links at each call and keeps no
  // earlier answer.
  links_ = {"fernwick://join/abcdef1234"};
  EXPECT_EQ(call("plugin:deep-link|get_current")->body, R"(["fernwick://join/abcdef1234"])");
}

TEST_F(LauncherPlugins, RestartAnswersFirstThenRestarts) {
  EXPECT_EQ(call("plugin:process|restart")->body, "null");
  EXPECT_EQ(restarts_, 1);
}

TEST_F(LauncherPlugins, OnlyWebAddressesAreOpened) {
  EXPECT_EQ(call("plugin:shell|open", R"({"path":"https://example.org/a?b=1"})")->body, "null");
  // These cover local files, other schemes, an address with no host, one with a space, and a
  // scheme that merely begins like http.
  for (const char* path : {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)",
                           "https://", "https://a b", "mailto:a@b", "HTTPX://a"}) {
    const auto answer = call("plugin:shell|open", std::string(R"({"path":")") + path + "\"}");
    EXPECT_EQ(answer->kind, command::Answer::Kind::kError) << path;
    EXPECT_EQ(answer->body,
              std::string("Failed to open ") + path + ": only web addresses are opened");
  }
  // The scheme is compared without regard to case.
  EXPECT_TRUE(is_web_address("HTTP://EXAMPLE.ORG"));
  // One entry shows that the refused addresses never got as far as open_url.
  EXPECT_EQ(opened_, std::vector<std::string>{"https://example.org/a?b=1"});
  // The page hears when the browser did not take it.
  const auto refused = call("plugin:shell|open", R"({"path":"https://example.org/no-browser"})");
  EXPECT_EQ(refused->kind, command::Answer::Kind::kError);
  EXPECT_EQ(refused->body, "Failed to open https://example.org/no-browser: xdg-open exited with code 3");
}

}  // namespace
}  // namespace fernwick::shell::plugins
