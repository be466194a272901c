// Every message key the content, modpack and import commands can answer (a literal of the
// backend's sources such as "modpack.update.rolledBack|{}") has a text in each of the page's six
// locales, so that the page shows it as a sentence and never as the key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace fernwick::test {
namespace {

namespace fs = std::filesystem;

std::string text_of(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folders of the commands the adding, modpack and import screens call.
constexpr const char* kCommandFolders[] = {"content", "import", "cancellation",
                                           "telemetry/updater"};

std::set<std::string> backend_message_keys() {
  // A key is a family, then at least two more parts, closed by the quote or by the "|" before
  // its detail: "import.error.notInstalled", "modpack.update.rolledBack|{}".
  const std::regex key("\"((?:modpack|import|content|updater)(?:\\.[a-zA-Z]+){2,})[\"|]");
  std::set<std::string> keys;
  for (const char* folder : kCommandFolders) {
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(FERNWICK_SOURCE_DIR) / "src" / folder)) {
      if (!entry.is_regular_file()) continue;
      const auto text = text_of(entry.path());
      for (auto it = std::sregex_iterator(text.begin(), text.end(), key);
           it != std::sregex_iterator(); ++it) {
        keys.insert((*it)[1]);
      }
    }
  }
  return keys;
}

TEST(PageMessageKeys, EveryKeyTheCommandsAnswerHasATextInEveryLocale) {
  const auto keys = backend_message_keys();
  // The scan finds the keys it is meant to find.
  EXPECT_TRUE(keys.contains("modpack.update.rolledBack"));
  EXPECT_TRUE(keys.contains("import.error.notInstalled"));
  for (const char* locale : {"ru-RU", "en-US", "es-ES", "de-DE", "fr-FR", "uk-UA"}) {
    const auto messages = text_of(fs::path(FERNWICK_SOURCE_DIR) / "ui/src/i18n/locales" /
                                  (std::string(locale) + ".ts"));
    ASSERT_FALSE(messages.empty()) << locale;
    for (const auto& key : keys) {
      EXPECT_NE(messages.find("\"" + key + "\":"), std::string::npos)
          << key << " has no text in " << locale;
    }
  }
  // The page turns each key into its sentence.
  const auto errors = text_of(fs::path(FERNWICK_SOURCE_DIR) / "ui/src/errors.ts");
  for (const auto& key : keys) {
    EXPECT_NE(errors.find("key: \"" + key + "\""), std::string::npos)
        << key << " has no rule in errors.ts";
  }
}

}  // namespace
}  // namespace fernwick::test
