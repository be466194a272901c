#include "telemetry/presence/presence_texts.h"

#include <gtest/gtest.h>

namespace fernwick::telemetry::presence {
namespace {

TEST(PresenceTexts, TheLanguageIsTheSettingUpToItsFirstHyphenInItsOwnCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"en-US", "en"}, {"EN-us", "EN"}, {"pt-BR", "pt"}, {"", ""}, {"uk", "uk"}, {"-x", ""}};
  for (const auto& [setting, code] : cases) EXPECT_EQ(discord_language(setting), code) << setting;
}

TEST(PresenceTexts, LooksUpTheLanguageThenRussianThenGivesTheKey) {
  struct Case {
    const char* language;
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      {"de-DE", "discord.status.home", "Im Hauptmenü"},
      {"de-DE", "discord.button.download", "Fernwick herunterladen"},
      {"fr", "discord.status.communities", "Consulte les communautés"},
      {"uk-UA", "discord.status.lobby", "У лобі спільної гри"},
      {"en-GB", "discord.status.lobby", "In a co-op lobby"},
      {"es", "discord.status.installationSettings", "Configurando una instalación"},
      {"pt-BR", "discord.status.home", "В главном меню"},
      {"EN", "discord.status.settings", "В настройках"},
      {"", "discord.button.download", "Скачать Fernwick"},
      {"en", "discord.status.unknwon", "discord.status.unknwon"},
      {"en", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_or_key(discord_language(c.language), c.key), c.text)
        << c.language << " " << c.key;
  }
  EXPECT_EQ(discord_text("en", "discord.status.unknwon"), std::nullopt);
}

}  // namespace
}  // namespace fernwick::telemetry::presence
