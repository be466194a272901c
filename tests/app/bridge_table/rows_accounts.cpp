#include "app/bridge_table/bridge_table.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "support/http_fetch.h"
#include "support/wait_until.h"

namespace fernwick::test::bridge {

using nlohmann::json;

namespace {

std::string account_named(const BridgeClient& client, const std::string& name) {
  for (const json& account : json::parse(client.call("get_all_accounts").body)) {
    if (account.at("username") == name) return account.at("unique_id");
  }
  return "no account named " + name;
}

/// The id of a library skin other than the seeded one, named `name`.
std::string saved_skin_named(const BridgeClient& client, const std::string& name) {
  for (const json& skin : json::parse(client.call("get_saved_skins").body)) {
    if (skin.at("name") == name && skin.at("id") != Seeded::kSavedSkin) return skin.at("id");
  }
  return "no skin named " + name;
}

// The player's browser: the address the page is shown, then the redirect back to the launcher.
// The read of the events ends when the sign-in never shows its address within the call's time.
std::function<void()> sign_in(const BridgeWorld& world) {
  return [events = world.open_events()] {
    std::atomic<bool> done = false;
    std::thread watchdog([&] {
      wait_until([&] { return done.load(); }, std::chrono::seconds(60));
      events->cut();
    });
    try {
      for (;;) {
        const json message = json::parse(events->read());
        if (message.at("event") != "fernwick:sign_in_address") continue;
        const auto authorize = http_fetch(message.at("payload").at("url"));
        http_fetch(authorize.header("Location").value_or("no redirect"));
        break;
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the sign-in's address never came to the page: " << e.what();
    }
    done = true;
    watchdog.join();
  };
}

}  // namespace

// The offline account is the current one; the Microsoft account's tokens hold for years against
// the fake game services; the product account is signed in to the fake account service, whose
// skin service the product's own skin commands reach.
Rows account_rows(const BridgeWorld& world) {
  const std::string skin = (world.downloads() / "skin.png").string();
  const std::string cape = (world.downloads() / "cape.png").string();
  const json microsoft = {{"uuid", Seeded::kMicrosoft}};
  const json saved = {{"id", Seeded::kSavedSkin}};
  return {
      value("get_all_accounts", json::object()),
      value("get_current_profile", json::object()),
      value("account_exist", {{"name", Seeded::kOfflineName}}),
      value("add_free_account", {{"name", "Alex"}}),
      value("rename_free_account", {{"uuid", Seeded::kOffline}, {"newName", "Player2"}}),
      value("set_current_profile", {{"profile", Seeded::kMicrosoft}}),
      value("swap_accounts", {{"index1", 0}, {"index2", 1}}),
      late(value("remove_account", nullptr),
           [](const BridgeClient& client) {
             return json{{"uuid", account_named(client, "Alex")}};
           }),

      value("get_microsoft_oauth_url", json::object()),
      value("account_get_textures", microsoft),
      value("account_set_skin",
            {{"uuid", Seeded::kMicrosoft}, {"skin", world.texture_url()}, {"variant", "classic"}}),
      value("account_upload_skin",
            {{"uuid", Seeded::kMicrosoft}, {"filePath", skin}, {"variant", "slim"}}),
      value("apply_saved_skin",
            {{"uuid", Seeded::kMicrosoft}, {"skinId", Seeded::kSavedSkin}, {"variant", "slim"}}),
      value("account_reset_skin", microsoft),
      value("account_set_cape", {{"uuid", Seeded::kMicrosoft}, {"capeId", "cape-1"}}),

      value("fernwick_account", json::object()),
      value("get_my_skin", json::object()),
      value("get_player_skin", {{"uuid", Seeded::kOffline}}),
      value("upload_skin", {{"path", skin}, {"model", "classic"}}),
      value("upload_cape", {{"path", cape}}),
      value("reset_skin", json::object()),
      value("reset_cape", json::object()),
      value("apply_saved_skin_to_fernwick", {{"skinId", Seeded::kSavedSkin}, {"model", "slim"}}),
      value("get_player_skin_texture", {{"uuid", Seeded::kOffline}}),
      value("get_player_cape_texture", {{"uuid", Seeded::kOffline}}),
      value("fetch_texture", {{"url", world.texture_url()}}),
      value("get_player_head", {{"uuid", Seeded::kOffline}, {"size", 64}}),
      value("get_head_by_name", {{"nickname", Seeded::kOfflineName}, {"size", 64}}),
      value("get_account_head",
            {{"uuid", Seeded::kOffline}, {"username", Seeded::kOfflineName}, {"size", 64}}),
      value("get_skin_profile", {{"user", "Notch"}}),
      value("read_skin_file", {{"path", skin}}),

      value("get_saved_skins", json::object()),
      value("read_saved_skin", saved),
      value("read_saved_skin_cape", saved),
      value("save_skin_from_file",
            {{"name", "Archer"}, {"variant", "classic"}, {"filePath", skin}}),
      value("save_skin_from_url",
            {{"name", "Steve"}, {"variant", "classic"}, {"url", world.texture_url()}}),
      value("update_saved_skin",
            {{"id", Seeded::kSavedSkin}, {"name", "Knight II"}, {"variant", "classic"}}),
      value("duplicate_saved_skin", saved),
      value("replace_saved_skin", {{"id", Seeded::kSavedSkin}, {"filePath", skin}}),
      value("set_saved_skin_cape", {{"id", Seeded::kSavedSkin}, {"filePath", cape}}),
      value("clear_saved_skin_cape", saved),
      late(value("delete_saved_skin", nullptr),
           [](const BridgeClient& client) {
             return json{{"id", saved_skin_named(client, "Archer")}};
           }),

      // Headless, the sign-in shows its address to the page and waits for the player, who opens
      // it: the fake account service sends the browser back to the launcher with a code.
      alongside(value("fernwick_login", json::object()), [&world] { return sign_in(world); }),
      value("fernwick_logout", json::object()),
  };
}

}  // namespace fernwick::test::bridge
