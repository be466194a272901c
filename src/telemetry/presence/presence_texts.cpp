/*
 * Looks up presence texts in a constant table with one row per key and one column per language. A
 * language setting is first cut to its code by discord_language, and the code and key then select
 * a cell. There are two separate fallbacks: an unknown language gives the Russian text, while an
 * unknown key gives no text, which text_or_key turns into the key itself.
 */
#include "telemetry/presence/presence_texts.h"

#include <array>

namespace fernwick::telemetry::presence {
namespace {

struct Row {
  std::string_view key;
  // de, en, es, fr, ru, uk
  std::array<std::string_view, 6> texts;
};

// The column order of every row; reordering it means reordering all texts and adjusting kRussian.
constexpr std::array<std::string_view, 6> kLanguages = {"de", "en", "es", "fr", "ru", "uk"};
constexpr std::size_t kRussian = 4;

// A row with fewer than six texts would still compile, leaving empty strings for the last
// languages.
constexpr Row kTable[] = {
    {"discord.button.download",
     {"Fernwick herunterladen", "Download Fernwick", "Descargar Fernwick", "Télécharger Fernwick",
      "Скачать Fernwick", "Завантажити Fernwick"}},
    {"discord.status.accounts",
     {"Verwaltet Konten", "Managing accounts", "Gestionando cuentas", "Gère les comptes",
      "Управляет аккаунтами", "Керує акаунтами"}},
    {"discord.status.communities",
     {"Sieht sich Communities an", "Viewing communities", "Viendo comunidades",
      "Consulte les communautés", "Смотрит сообщества", "Переглядає спільноти"}},
    {"discord.status.feed",
     {"Stöbert im Feed", "Browsing the feed", "Explorando el feed", "Parcourt le fil",
      "Листает ленту", "Гортає стрічку"}},
    {"discord.status.home",
     {"Im Hauptmenü", "In the main menu", "En el menú principal", "Dans le menu principal",
      "В главном меню", "У головному меню"}},
    {"discord.status.installationSettings",
     {"Konfiguriert eine Installation", "Configuring an installation",
      "Configurando una instalación", "Configure une installation", "Настраивает установку",
      "Налаштовує встановлення"}},
    {"discord.status.installations",
     {"Durchsucht Installationen", "Browsing installations", "Explorando instalaciones",
      "Parcourt les installations", "Просматривает установки", "Переглядає встановлення"}},
    {"discord.status.lobby",
     {"In einer Koop-Lobby", "In a co-op lobby", "En una sala cooperativa", "Dans un salon coop",
      "В лобби совместной игры", "У лобі спільної гри"}},
    {"discord.status.news",
     {"Liest die Neuigkeiten", "Reading the news", "Leyendo las noticias", "Lit les actualités",
      "Читает новости", "Читає новини"}},
    {"discord.status.servers",
     {"Durchsucht Server", "Browsing servers", "Explorando servidores", "Parcourt les serveurs",
      "Просматривает серверы", "Переглядає сервери"}},
    {"discord.status.settings",
     {"In den Einstellungen", "In settings", "En ajustes", "Dans les paramètres", "В настройках",
      "У параметрах"}},
};

}  // namespace

// Without a "-", find gives npos and substr keeps the whole setting, so "de" stays "de".
std::string discord_language(std::string_view language_setting) {
  return std::string(language_setting.substr(0, language_setting.find('-')));
}

// The returned view points into the constant table and stays valid for the whole run. Matching is
// exact: "EN" is not "en", so "discord.status.settings" for "EN" gives the Russian "В настройках".
std::optional<std::string_view> discord_text(std::string_view code, std::string_view key) {
  for (const Row& row : kTable) {
    if (row.key != key) continue;
    for (std::size_t i = 0; i < kLanguages.size(); ++i) {
      if (kLanguages[i] == code) return row.texts[i];
    }
    return row.texts[kRussian];
  }
  return std::nullopt;
}

std::string text_or_key(std::string_view code, std::string_view key) {
  // Copied into a string because the fallback is a view of the caller's key, which may not outlive
  // the call.
  return std::string(discord_text(code, key).value_or(key));
}

}  // namespace fernwick::telemetry::presence
