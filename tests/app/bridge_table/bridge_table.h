#pragma once

// The rows of the bridge table, one function per area (rows_<area>.cpp). Every registered
// command has at least one row; bridge_table_test fails for one that has none.

#include "app/bridge_table/bridge_row.h"
#include "app/bridge_table/bridge_world.h"

namespace fernwick::test::bridge {

/// The process itself: build information, settings, background media, fonts, log upload,
/// start-up timing, cancellation, presence and the self-update.
Rows launcher_rows(const BridgeWorld& world);
/// Installations, their content folders, disk use, the content store and its snapshots.
Rows installation_rows(const BridgeWorld& world);
/// Version lists, Java and the game's sessions.
Rows game_rows(const BridgeWorld& world);
/// Accounts of the three kinds, the product account, skins and capes.
Rows account_rows(const BridgeWorld& world);
/// Content search and downloads, modpacks and the import from other launchers.
Rows content_rows(const BridgeWorld& world);
/// Co-op lobbies on the fake co-op service.
Rows coop_rows(const BridgeWorld& world);
/// The social feed, the server catalogue and the news.
Rows social_rows(const BridgeWorld& world);

}  // namespace fernwick::test::bridge
