/*
 * Joins the command tables of the program's areas into a single one. kAreas pairs the name of an
 * area with the function that builds its table; area_commands exposes these pairs, and
 * all_commands calls the functions and appends their results in array order. A new area needs its
 * include and an entry in kAreas to be part of either.
 */
#include "app/command_list.h"

#include <iterator>

#include "accounts/accounts_commands.h"
#include "accounts/microsoft/microsoft_commands.h"
#include "accounts/service/service_commands.h"
#include "app/app_commands.h"
#include "content/modpacks/modpack_commands.h"
#include "content/search/search_commands.h"
#include "store/store_commands.h"
#include "coop/lobby/lobby_commands.h"
#include "fonts/fonts_commands.h"
#include "game/java/java_commands.h"
#include "game/session/game_commands.h"
#include "game/versions/versions_commands.h"
#include "import/import_commands.h"
#include "installations/content/content_commands.h"
#include "installations/registry/registry_commands.h"
#include "installations/storage/storage_commands.h"
#include "media/media_commands.h"
#include "paste/paste_commands.h"
#include "settings/settings_commands.h"
#include "skins/skins_commands.h"
#include "social/catalog/catalog_commands.h"
#include "social/feed/feed_commands.h"
#include "social/news/news_commands.h"
#include "telemetry/presence/presence_commands.h"
#include "telemetry/updater/updater_commands.h"

namespace fernwick::app {
namespace {

// The entries hold function addresses, not tables, so the array can be a compile-time constant and
// no table is built until its function is called.
constexpr AreaCommands kAreas[] = {
    {"app", &app_commands},
    {"settings", &settings::settings_commands},
    {"installations/registry", &installations::registry::registry_commands},
    {"installations/content", &installations::content::content_commands},
    {"installations/storage", &installations::storage::storage_commands},
    {"game/versions", &game::versions::versions_commands},
    {"store", &store::store_commands},
    {"game/java", &game::java::java_commands},
    {"game/session", &game::session::game_commands},
    {"media", &media::media_commands},
    {"fonts", &fonts::fonts_commands},
    {"paste", &paste::paste_commands},
    {"accounts", &accounts::accounts_commands},
    {"accounts/microsoft", &accounts::microsoft::microsoft_commands},
    {"accounts/service", &accounts::service::service_commands},
    {"social/feed", &social::feed::feed_commands},
    {"social/catalog", &social::catalog::catalog_commands},
    {"social/news", &social::news::news_commands},
    {"skins", &skins::skins_commands},
    {"telemetry/presence", &telemetry::presence::presence_commands},
    {"telemetry/updater", &telemetry::updater::updater_commands},
    {"content/search", &content::search::search_commands},
    {"content/modpacks", &content::modpacks::modpack_commands},
    {"import", &import::import_commands},
    {"coop/lobby", &coop::lobby::lobby_commands},
};

}  // namespace

// The span points into an array with static storage, so it stays valid for the whole run and
// callers need not copy it.
std::span<const AreaCommands> area_commands() { return kAreas; }

// Builds the tables anew on each call. Names are not compared, so a command name used by two areas
// ends up in the result twice.
command::CommandTable all_commands() {
  command::CommandTable all;
  for (const AreaCommands& area : kAreas) {
    // Kept in a local variable because begin and end must belong to the same table, and the table
    // has to live until its entries have been moved out. An area with an empty table adds nothing.
    command::CommandTable table = area.table();
    all.insert(all.end(), std::make_move_iterator(table.begin()),
               std::make_move_iterator(table.end()));
  }
  return all;
}

}  // namespace fernwick::app
